#pragma once

// The "app" section: what the application is called, its version and identifier, and listeners for
// application events.
//
// register_listener {event, handler} -> id keeps a listener for the named application event, the way
// plugin:event|listen keeps one for a page event; remove_listener {event, id} -> null ends it (an id
// that names no listener of the caller's web view is already ended, which is not an error). A web
// view's listeners end with its page. This platform emits no application event to pages: the shell
// reports its life-cycle (ready, exit requested, exit) to the application's native side only, and has
// no dock icon to reopen nor a back button. A registered listener is kept, but never called.

#include "hull/config.hpp"
#include "hull/sections/listeners.hpp"
#include "hull/sections/section.hpp"

#include <string_view>

namespace hull {

class AppSection final : public Section {
public:
    AppSection(const Config& config, const PackageInfo& package);

    void release_webview(std::string_view webview) override;

private:
    [[nodiscard]] Result<Json> register_listener(const Invocation& call);
    [[nodiscard]] Result<Json> remove_listener(const Invocation& call);

    ListenerTable m_listeners;
};

// The package kind this build was packed as, for "plugin:app|bundle_type".
inline constexpr std::string_view bundle_type = "deb";

} // namespace hull
