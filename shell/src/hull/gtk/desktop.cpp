// The desktop's services for the opener, over GIO: launching an address's default handler, and the
// file manager's ShowItems call on the session bus. Every wait is GIO's asynchronous kind; the
// callbacks run on the main thread from the event loop.

#include "hull/gtk/desktop.hpp"

#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/process.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <memory>
#include <utility>

namespace hull::gtk {
namespace {

// How long the file manager may take to answer before the caller falls back to the folder.
constexpr int file_manager_timeout_ms = 5000;

// The content type GIO gives a folder, and the one its handlers declare.
constexpr const char* folder_content_type = "inode/directory";

// What an address's launch needs across the wait for its handler.
struct Launch {
    std::string address;
    DesktopDone done;
};

// Starts `handler` for the launch's address. Starting a program is a fork and an exec, quick and done
// here on the main thread, where the termination signals can be made deliverable for it (a GIO
// callback could not).
Status start_handler(GAppInfo* handler, const Launch& launch)
{
    // Started the way the desktop starts programs (display, startup notification), with the user's
    // environment rather than what we set for our own web views.
    GObjectPtr<GdkAppLaunchContext> context(gdk_display_get_app_launch_context(gdk_display_get_default()));
    for (const char* name : variables_set_for_ourselves())
        g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(context.get()), name);
    GList uris{const_cast<char*>(launch.address.c_str()), nullptr, nullptr};
    GErrorHolder error;
    const TerminationSignalsDeliverable unshielded; // the program is the user's, not one of WebKit's helpers
    if (!g_app_info_launch_uris(handler, &uris, G_APP_LAUNCH_CONTEXT(context.get()), error.out()))
        return Error{"Failed to open url " + launch.address + ": " + error.message()};
    return Ok{};
}

void on_file_handler_found(GObject* file, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
    GErrorHolder error;
    GObjectPtr<GAppInfo> handler(g_file_query_default_handler_finish(G_FILE(file), result, error.out()));
    if (!handler)
        return launch->done(Error{"Failed to open url " + launch->address + ": " + error.message()});
    launch->done(start_handler(handler.get(), *launch));
}

struct ShowItems {
    GVariantPtr uris;
    DesktopDone done;
};

void on_file_manager_answered(GObject* bus, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<ShowItems> call(static_cast<ShowItems*>(data));
    GErrorHolder error;
    GVariantPtr answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
    if (!answer)
        return call->done(Error{error.message()});
    call->done(Ok{});
}

void on_session_bus(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<ShowItems> call(static_cast<ShowItems*>(data));
    GErrorHolder error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, error.out()));
    if (!bus)
        return call->done(Error{error.message()});
    GVariant* arguments = g_variant_new("(@ass)", call->uris.get(), "");
    g_dbus_connection_call(bus.get(),
                           "org.freedesktop.FileManager1",
                           "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1",
                           "ShowItems",
                           arguments,
                           nullptr,
                           G_DBUS_CALL_FLAGS_NONE,
                           file_manager_timeout_ms,
                           nullptr,
                           &on_file_manager_answered,
                           call.release());
}

} // namespace

void open_with_default_handler(std::string_view url, DesktopDone done)
{
    auto launch = std::make_unique<Launch>(Launch{std::string(url), std::move(done)});
    // As GIO's own default launch does: the handler of the address's scheme when one is set (read
    // from the desktop's configuration), else the handler of what the address names, which means
    // looking at the file and is done without waiting here.
    GCharPtr scheme(g_uri_parse_scheme(launch->address.c_str()));
    if (scheme && *scheme) {
        if (GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme.get())); handler)
            return launch->done(start_handler(handler.get(), *launch));
    }
    GObjectPtr<GFile> file(g_file_new_for_uri(launch->address.c_str()));
    g_file_query_default_handler_async(
        file.get(), G_PRIORITY_DEFAULT, nullptr, &on_file_handler_found, launch.release());
}

void open_folder_with_default_handler(std::string_view folder_uri, DesktopDone done)
{
    const Launch launch{std::string(folder_uri), std::move(done)};
    // The handler of folders is read from the desktop's configuration, without looking at the folder.
    GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_type(folder_content_type, FALSE));
    if (!handler)
        return launch.done(Error{"Failed to open url " + launch.address + ": no application opens folders"});
    launch.done(start_handler(handler.get(), launch));
}

void show_items_in_file_manager(const std::vector<std::string>& file_uris, DesktopDone done)
{
    VariantBuilder uris(G_VARIANT_TYPE("as"));
    for (const std::string& uri : file_uris)
        uris.add_string(uri.c_str());
    auto call = std::make_unique<ShowItems>(ShowItems{GVariantPtr(g_variant_ref_sink(uris.end())), std::move(done)});
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &on_session_bus, call.release());
}

} // namespace hull::gtk
