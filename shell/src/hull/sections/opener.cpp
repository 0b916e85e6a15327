/*
 * Decides whether page script may open an address, and hands addresses and file paths on to the
 * desktop. Each command reads its arguments, refuses what it must, then starts one of the
 * callbacks in m_actions and returns without waiting for the outcome. An error the body returns is
 * settled by settle_error; once a callback has been started, the `done` made by
 * answer_null_when_done settles the call instead. A body that has handed over its `done` therefore
 * has to return Ok.
 */
#include "hull/sections/opener.hpp"

#include "hull/base/glob.hpp"
#include "hull/bridge/args.hpp"
#include "hull/desktop/reveal.hpp"
#include "hull/js/scripts.hpp"

#include <algorithm>

namespace hull {
namespace {

bool entry_matches(const Json& entry, std::string_view url, bool with_program)
{
    if (with_program || !entry.is_object())
        return false;
    // An entry whose "url" is missing or not a text matches nothing; the type is tested before
    // get_ref, which throws on a mismatch.
    const auto pattern = entry.find("url");
    return pattern != entry.end() && pattern->is_string() && glob_match(pattern->get_ref<const std::string&>(), url);
}

bool any_entry_matches(const std::vector<Json>& entries, std::string_view url, bool with_program)
{
    return std::any_of(
        entries.begin(), entries.end(), [&](const Json& entry) { return entry_matches(entry, url, with_program); });
}

std::vector<std::string_view> document_scripts_for(OpenerOptions options)
{
    if (options.intercept_links)
        return {scripts::opener_links};
    return {};
}

} // namespace

bool opener_may_open(const ScopeLists& scopes, std::string_view url, bool with_program)
{
    // Deny is asked first, so an address found in both lists is refused, and an empty allow list
    // opens nothing. With a program asked for, neither list matches, which ends in a refusal too.
    if (any_entry_matches(scopes.deny, url, with_program))
        return false;
    return any_entry_matches(scopes.allow, url, with_program);
}

SectionPtr make_opener_section(OpenerOptions options, OpenerActions actions)
{
    return std::make_unique<OpenerSection>(options, std::move(actions));
}

OpenerSection::OpenerSection(OpenerOptions options, OpenerActions actions)
    : Section("opener",
              {
                  {"open_url", row<&OpenerSection::open_url>(this)},
                  {"reveal_item_in_dir", row<&OpenerSection::reveal_item_in_dir>(this)},
              },
              document_scripts_for(options))
    , m_actions(std::move(actions))
{
}

OpenerActions opener_actions(Backend& backend)
{
    return {
        [&backend](std::string_view url, Backend::Done done) { backend.open_url(url, std::move(done)); },
        [&backend](std::string_view webview, const std::vector<std::string>& paths, Backend::Done done) {
            reveal_in_file_manager(backend, webview, paths, std::move(done));
        },
    };
}

Status OpenerSection::init(const Json& settings)
{
    if (settings.is_null() || settings.is_object())
        return Ok{};
    return Error{"invalid settings for the opener service: expected null or an object, found " +
                 describe_json_value(settings)};
}

namespace {

// Answers `answer` with null once the desktop's action went well, with its error otherwise.
Backend::Done answer_null_when_done(Later answer)
{
    return [answer = std::move(answer)](Status status) mutable {
        if (status)
            answer.settle(Json());
        else
            answer.settle(Error{status.error()});
    };
}

// The body of a row that answers later, written like one that answers now: an error it returns
// settles the call at once.
void settle_error(Later& answer, Status checked)
{
    // Ok leaves the answer alone: the body has settled it already, as for an empty path list, or
    // the desktop's callback does.
    if (!checked)
        answer.settle(Error{checked.error()});
}

} // namespace

void OpenerSection::open_url(const Invocation& call, Later answer)
{
    // The lambda is called on the spot: it gives HULL_TRY a Status to return early with, which
    // this void function could not do itself.
    settle_error(answer, [&]() -> Status {
        HULL_TRY(url, string_arg(call, "url"));
        HULL_TRY(with, optional_string_arg(call, "with"));
        if (!opener_may_open(call.scopes, url, with.has_value()))
            return Error{"Not allowed to open url " + url};
        // Actions default to empty functions, and calling an empty std::function throws, so the
        // call gets an error instead.
        if (!m_actions.open_url)
            return Error{"the opener has no desktop to open " + url + " with"};
        m_actions.open_url(url, answer_null_when_done(answer));
        return Ok{};
    }());
}

void OpenerSection::reveal_item_in_dir(const Invocation& call, Later answer)
{
    settle_error(answer, [&]() -> Status {
        HULL_TRY(paths, string_list_arg(call, "paths"));
        // Nothing to show is done at once; the file manager is not bothered with an empty selection.
        if (paths.empty()) {
            answer.settle(Json());
            return Ok{};
        }
        if (!m_actions.reveal)
            return Error{"the opener has no file manager to show the files in"};
        m_actions.reveal(call.caller.webview, paths, answer_null_when_done(answer));
        return Ok{};
    }());
}

} // namespace hull
