#include "hull/sections/app.hpp"

#include "hull/base/names.hpp"
#include "hull/bridge/args.hpp"

namespace hull {
namespace {

// A row that always answers `value`.
Handler answer(Json value)
{
    return [value = std::move(value)](const Invocation&) -> Result<Json> { return value; };
}

} // namespace

AppSection::AppSection(const Config& config, const PackageInfo& package)
    : Section("app", {
                         {"version", answer(package.version.to_string())},
                         {"name", answer(package.name)},
                         {"hull_version", answer(std::string(shell_version))},
                         {"identifier", answer(std::string(config.identifier))},
                         {"bundle_type", answer(std::string(bundle_type))},
                         {"register_listener", row<&AppSection::register_listener>(this)},
                         {"remove_listener", row<&AppSection::remove_listener>(this)},
                     })
{
}

Result<Json> AppSection::register_listener(const Invocation& call)
{
    HULL_TRY(event, string_arg(call, "event"));
    HULL_TRY(handler, u32_arg(call, "handler"));
    // Application events have no target: a listener hears its event whoever it is for.
    HULL_TRY(id, m_listeners.add(std::move(event), call.caller.webview, EventTarget{}, handler));
    return Json(id);
}

// Like plugin:event|unlisten: a listener that is already gone (its page reloaded, removed twice)
// needs no removing, so an id that names none is not an error.
Result<Json> AppSection::remove_listener(const Invocation& call)
{
    HULL_TRY(event, string_arg(call, "event"));
    HULL_TRY(id, u32_arg(call, "id"));
    m_listeners.remove(id, event, call.caller.webview);
    return Json();
}

void AppSection::release_webview(std::string_view webview) { m_listeners.release_webview(webview); }

} // namespace hull
