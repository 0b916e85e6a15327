#pragma once

// Which document a web view's calls come from. A load changes the web view's own address as soon as
// it starts, to the address being loaded; judged by that, the page being left would pass for the one
// that is coming (a foreign document could start a load of the shell's origin and call with its
// grants while the load is under way). So calls are judged by the document last committed, and what a
// page made is released when the next document commits, not when a load merely starts: a load that
// never commits (a refused download, a response the engine cannot show) leaves the page as it was.

#include <functional>
#include <string>
#include <string_view>

namespace hull {

// The steps of a load as the web view reports them.
enum class LoadStep { started, redirected, committed, finished };

class CommittedDocument {
public:
    // `on_page_left` runs when the document shown so far goes: the next one committed, or the web
    // view went.
    explicit CommittedDocument(std::function<void()> on_page_left);

    // A step of a load; `webview_address` is the web view's address as it reads at that step.
    void on_load(LoadStep step, std::string_view webview_address);
    // The web view is going: so is its page.
    void on_webview_gone();

    // The address of the committed document; empty before the first commits.
    [[nodiscard]] const std::string& address() const { return m_address; }

private:
    std::function<void()> m_on_page_left;
    std::string m_address;
};

} // namespace hull
