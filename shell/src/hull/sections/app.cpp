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

// Application events (an exit requested, a window's back button) would reach a page only while it
// still runs; this shell reports none to pages, so a listener for one could never be called. Saying
// so beats keeping a registration that nothing will ever use.
Result<Json> register_listener(const Invocation& call)
{
    HULL_TRY(event, string_arg(call, "event"));
    return Error{"the app section emits no events to pages, so a listener for `" + event +
                 "` would never run; plugin:event|listen serves the page's own events"};
}

Result<Json> remove_listener(const Invocation& call)
{
    HULL_TRY(event, string_arg(call, "event"));
    return Error{"there is no app listener for `" + event + "` to remove: the app section emits no events to pages"};
}

} // namespace

AppSection::AppSection(const Config& config, const PackageInfo& package)
    : Section("app", {
                         {"version", answer(package.version.to_string())},
                         {"name", answer(package.name)},
                         {"hull_version", answer(std::string(shell_version))},
                         {"identifier", answer(std::string(config.identifier))},
                         {"bundle_type", answer(std::string(bundle_type))},
                         {"register_listener", register_listener},
                         {"remove_listener", remove_listener},
                     })
{
}

} // namespace hull
