#include "hull/sections/opener.hpp"

#include "hull/base/glob.hpp"
#include "hull/bridge/args.hpp"
#include "hull/js/scripts.hpp"
#include "hull/reveal.hpp"

#include <algorithm>

namespace hull {
namespace {

bool entry_matches(const Json& entry, std::string_view url, bool with_program)
{
    if (with_program || !entry.is_object())
        return false;
    const auto pattern = entry.find("url");
    return pattern != entry.end() && pattern->is_string() && glob_match(pattern->get_ref<const std::string&>(), url);
}

bool any_entry_matches(const std::vector<Json>& entries, std::string_view url, bool with_program)
{
    return std::any_of(
        entries.begin(), entries.end(), [&](const Json& entry) { return entry_matches(entry, url, with_program); });
}

} // namespace

bool opener_may_open(const ScopeLists& scopes, std::string_view url, bool with_program)
{
    if (any_entry_matches(scopes.deny, url, with_program))
        return false;
    return any_entry_matches(scopes.allow, url, with_program);
}

ServicePtr make_opener_service(OpenerOptions options, OpenerActions actions)
{
    return std::make_unique<OpenerService>(options, std::move(actions));
}

OpenerService::OpenerService(OpenerOptions options, OpenerActions actions)
    : m_options(options)
    , m_actions(std::move(actions))
{
}

void OpenerService::attach(Backend& backend)
{
    if (!m_actions.open_url)
        m_actions.open_url = [&backend](std::string_view url) { return backend.open_url(url); };
    if (!m_actions.reveal)
        m_actions.reveal = [&backend](const std::vector<std::string>& paths) {
            return reveal_in_file_manager(backend, paths);
        };
}

Status OpenerService::init(const Json& settings)
{
    if (settings.is_null() || settings.is_object())
        return Ok{};
    return Error{"invalid settings for the opener service: expected null or an object, found " +
                 describe_json_value(settings)};
}

std::vector<std::string_view> OpenerService::document_scripts() const
{
    if (m_options.intercept_links)
        return {scripts::opener_links};
    return {};
}

bool OpenerService::handle(std::string_view command, const Invocation& call, Responder& responder)
{
    if (command == "open_url") {
        open_url(call, responder);
        return true;
    }
    if (command == "reveal_item_in_dir") {
        reveal_item_in_dir(call, responder);
        return true;
    }
    return false;
}

void OpenerService::open_url(const Invocation& call, Responder& responder)
{
    const auto url = string_arg(call, "url");
    if (!url) {
        responder.reject(url.error());
        return;
    }
    const auto with = optional_string_arg(call, "with");
    if (!with) {
        responder.reject(with.error());
        return;
    }
    if (!opener_may_open(call.scopes, url.value(), with.value().has_value())) {
        responder.reject("Not allowed to open url " + url.value());
        return;
    }
    if (!m_actions.open_url) {
        responder.reject("the opener has no desktop to open " + url.value() + " with");
        return;
    }
    const Status opened = m_actions.open_url(url.value());
    if (!opened) {
        responder.reject(opened.error());
        return;
    }
    responder.resolve(nullptr);
}

void OpenerService::reveal_item_in_dir(const Invocation& call, Responder& responder)
{
    const auto paths = string_list_arg(call, "paths");
    if (!paths) {
        responder.reject(paths.error());
        return;
    }
    // Nothing to show is done at once; the file manager is not bothered with an empty selection.
    if (paths.value().empty()) {
        responder.resolve(nullptr);
        return;
    }
    if (!m_actions.reveal) {
        responder.reject("the opener has no file manager to show the files in");
        return;
    }
    const Status shown = m_actions.reveal(paths.value());
    if (!shown) {
        responder.reject(shown.error());
        return;
    }
    responder.resolve(nullptr);
}

} // namespace hull
