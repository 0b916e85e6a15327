#pragma once

// A section of the shell that answers "plugin:<name>|<command>" calls (window, app, opener, ...).
// Every section has the same shape: a table of commands, one row each. Most rows answer now: their
// handler returns the value the call resolves with or the error text it is rejected with. A row
// marked answers_later starts work that would hold the window (a file read, a decode, a call to the
// desktop) and settles the call when that work is done (see later.hpp); its argument errors and
// refusals still answer at once. A section that acts on the desktop (opens an address, moves a window)
// takes the backend in its constructor and keeps it; the backend outlives every section.

#include "hull/backend.hpp"
#include "hull/base/result.hpp"
#include "hull/bridge/invoke.hpp"
#include "hull/sections/later.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace hull {

// What answers one command: the value the call resolves with, or the error text it is rejected with.
using Handler = std::function<Result<Json>(const Invocation&)>;

// What answers one command later: it checks the arguments, starts the work and settles `answer`,
// at once for an argument error or a refusal, from the main loop once the work is done otherwise.
struct AnswersLater {
    std::function<void(const Invocation&, Later answer)> start;
};
[[nodiscard]] inline AnswersLater answers_later(std::function<void(const Invocation&, Later answer)> start)
{
    return AnswersLater{std::move(start)};
}

// One row of a section's table: the command's name after "|" and its handler, which answers now or,
// written as answers_later(...), later.
struct Command {
    std::string_view name;
    std::variant<Handler, AnswersLater> run;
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

namespace detail {
// Every member-function row stores one of these types, so std::function's copy, call and type name
// exist once for all rows (once per kind of bound value) instead of once per row; a row differs only
// in `call`, a plain function that calls its member.
template <typename... Bound>
struct MemberRow {
    void* section;
    Result<Json> (*call)(void* section, const Invocation& call, const Bound&... bound);
    [[no_unique_address]] std::tuple<Bound...> bound;

    Result<Json> operator()(const Invocation& invocation) const
    {
        return std::apply([&](const Bound&... values) { return call(section, invocation, values...); }, bound);
    }
};
struct MemberLaterRow {
    void* section;
    void (*start)(void* section, const Invocation& call, Later answer);

    void operator()(const Invocation& invocation, Later answer) const { start(section, invocation, std::move(answer)); }
};
} // namespace detail

// A row that runs the member function `run` of `section`, so a table row is one line:
// {"items", row<&MenuSection::items>(this)}. A member that takes a Later answers later. `bound` go to
// the member after the call, for rows that share one:
// {"emit_to", row<&EventSection::emit>(this, Addressing::target_argument)}.
template <auto run, typename Owner, typename... Bound>
[[nodiscard]] std::variant<Handler, AnswersLater> row(Owner* section, Bound... bound)
{
    if constexpr (std::is_invocable_v<decltype(run), Owner&, const Invocation&, Later>) {
        static_assert(sizeof...(Bound) == 0, "a row that answers later takes the call and its answer only");
        return AnswersLater{detail::MemberLaterRow{section, [](void* owner, const Invocation& call, Later answer) {
                                                       std::invoke(
                                                           run, *static_cast<Owner*>(owner), call, std::move(answer));
                                                   }}};
    } else {
        return Handler(detail::MemberRow<Bound...>{section,
                                                   [](void* owner, const Invocation& call, const Bound&... values) {
                                                       return std::invoke(
                                                           run, *static_cast<Owner*>(owner), call, values...);
                                                   },
                                                   {std::move(bound)...}});
    }
}

// A handler that acts through `backend`: for sections whose every answer comes from the desktop.
[[nodiscard]] inline Handler with_backend(Backend& backend, Result<Json> (*run)(const Invocation&, Backend&))
{
    return [&backend, run](const Invocation& call) { return run(call, backend); };
}

} // namespace hull
