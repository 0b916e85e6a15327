#pragma once

// Calls answered later: a row that waits on something outside the main thread (a file, a decode, the
// desktop) starts its work and settles the call when the work is done, from the main loop. By then
// the page that sent the call may have gone (a reload, a navigation, its window closing); its answer
// is then dropped, and what the work made is released instead of kept.

#include "hull/bridge/invoke.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace hull {

// Which page each web view shows, as a number that changes whenever its page goes away. The labels of
// web views are reused across reloads, so a label alone cannot tell one page from the next.
class PageWatch {
public:
    [[nodiscard]] std::uint64_t page_of(std::string_view webview) const;
    // The page of `webview` has gone: calls it sent from now on belong to the next one.
    void page_left(std::string_view webview);

private:
    std::map<std::string, std::uint64_t, std::less<>> m_pages;
    std::uint64_t m_last_page = 0;
};

// The one-shot answer to a call that a row settles later. Copies share the one answer, so a handler
// may hand it to several steps of its work; the first settle wins, as with Responder. Used on the
// main thread only.
class Later {
public:
    // `pages` null: the caller's page never goes (tests that run one section on its own).
    Later(Responder responder, std::shared_ptr<const PageWatch> pages, std::string_view webview);

    // Whether the page that sent the call is still there.
    [[nodiscard]] bool page_present() const;

    // Settles the call with `result`, or drops it when its page has gone.
    void settle(Result<Json> result);
    // Settles the call with what `finish` returns, run only while the page is still there: `finish`
    // keeps what the work made (an image in the page's resource table). When the page has gone the
    // call is dropped, `finish` does not run, and what it would have kept goes with it.
    void settle_with(const std::function<Result<Json>()>& finish);

private:
    struct State {
        Responder responder;
        std::shared_ptr<const PageWatch> pages;
        std::string webview;
        std::uint64_t page = 0;
    };
    std::shared_ptr<State> m_state;
};

} // namespace hull
