// The desktop's services for the opener, over GIO: launching an address's default handler, and the
// file manager's ShowItems call on the session bus.

#include "hull/gtk/desktop.hpp"

#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/process.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace hull::gtk {
namespace {

// How long the file manager may take to answer before the caller falls back to the folder.
constexpr int file_manager_timeout_ms = 5000;

} // namespace

Status open_with_default_handler(std::string_view url, bool unset_renderer_variable)
{
    // Started the way the desktop starts programs (display, startup notification), with the user's
    // environment rather than what we set for our own web views.
    GObjectPtr<GdkAppLaunchContext> launch(gdk_display_get_app_launch_context(gdk_display_get_default()));
    if (unset_renderer_variable)
        g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(launch.get()), dmabuf_renderer_variable);
    if (owns_session_bus_variable())
        g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(launch.get()), session_bus_variable);
    if (owns_webkit_a11y_bus_variable())
        g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(launch.get()), webkit_a11y_bus_variable);
    const std::string address(url);
    GErrorHolder error;
    const TerminationSignalsDeliverable unshielded; // the program is the user's, not one of WebKit's helpers
    if (!g_app_info_launch_default_for_uri(address.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()), error.out()))
        return Error{"Failed to open url " + address + ": " + error.message()};
    return Ok{};
}

Status show_items_in_file_manager(const std::vector<std::string>& file_uris)
{
    VariantBuilder uris(G_VARIANT_TYPE("as"));
    for (const std::string& uri : file_uris)
        uris.add_string(uri.c_str());

    GErrorHolder error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus)
        return Error{error.message()};
    GVariantPtr result(g_dbus_connection_call_sync(bus.get(),
                                                   "org.freedesktop.FileManager1",
                                                   "/org/freedesktop/FileManager1",
                                                   "org.freedesktop.FileManager1",
                                                   "ShowItems",
                                                   g_variant_new("(@ass)", uris.end(), ""),
                                                   nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE,
                                                   file_manager_timeout_ms,
                                                   nullptr,
                                                   error.out()));
    if (!result)
        return Error{error.message()};
    return Ok{};
}

} // namespace hull::gtk
