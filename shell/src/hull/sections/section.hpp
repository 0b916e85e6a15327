#pragma once

// A section of the shell that answers "plugin:<name>|<command>" calls (window, app, opener, ...).
// Every section has the same shape: a table of commands, one row each, whose handlers return the
// value the call resolves with or the error text it is rejected with.

#include "hull/backend.hpp"
#include "hull/base/result.hpp"
#include "hull/bridge/invoke.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

// What answers one command: the value the call resolves with, or the error text it is rejected with.
using Handler = std::function<Result<Json>(const Invocation&)>;

// One row of a section's table: the command's name after "|" and its handler.
struct Command {
    std::string_view name;
    Handler run;
};
using Commands = std::vector<Command>;

class Section {
public:
    // `name` answers "plugin:<name>|...": "window" for the window section. `document_scripts` are the
    // scripts this section adds to every document, run before the page's own. The name and the
    // scripts are texts compiled into the program, so the section only refers to them.
    Section(std::string_view name, Commands commands, std::vector<std::string_view> document_scripts = {})
        : m_name(name)
        , m_commands(std::move(commands))
        , m_document_scripts(std::move(document_scripts))
    {
    }
    // A section's rows may call back into the section itself, so it stays where it was made.
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    virtual ~Section() = default;

    [[nodiscard]] std::string_view name() const { return m_name; }

    // The section's commands, in the order its permissions list them.
    [[nodiscard]] const Commands& commands() const { return m_commands; }

    [[nodiscard]] const std::vector<std::string_view>& document_scripts() const { return m_document_scripts; }

    // Called once while the application is built, before init: the backend the section may act
    // through (open an address, move a window). Sections are registered before the backend exists,
    // so they receive it here rather than in their constructor.
    virtual void attach(Backend& backend) { (void)backend; }

    // Called once while the application is built, with this section's entry of the configuration's
    // section settings (null when there is none).
    [[nodiscard]] virtual Status init(const Json& settings)
    {
        (void)settings;
        return Ok{};
    }

    // Called when the page of the web view `webview` goes away (a reload, a navigation, its window
    // closing): whatever the section keeps for that page is dropped.
    virtual void release_webview(std::string_view webview) { (void)webview; }

private:
    std::string_view m_name;
    Commands m_commands;
    std::vector<std::string_view> m_document_scripts;
};

using SectionPtr = std::unique_ptr<Section>;

// A handler that acts through `backend`: for sections whose every answer comes from the desktop.
[[nodiscard]] inline Handler with_backend(Backend& backend, Result<Json> (*run)(const Invocation&, Backend&))
{
    return [&backend, run](const Invocation& call) { return run(call, backend); };
}

} // namespace hull
