// The floor host: the least a GTK 3 + WebKitGTK 4.1 program can do to show vorn's page. One undecorated
// 1000 x 700 window, one web view, the page files answered from memory through a custom scheme, and
// nothing else: no scripts of a shell, no command bridge, no icon, no decoding. What vorn costs beyond
// this program is the shell's own overhead.
//
// It is built twice. With FLOOR_VORN_SETTINGS=1 the web view gets the settings of hull's GTK backend
// (make_settings() in shell/src/hull/gtk/window.cpp, create_web_context() in
// shell/src/hull/gtk/gtk_backend.cpp and the renderer variable of create_backend() in
// shell/src/hull/gtk/process.cpp; keep them in step), so a ratio against it shows only what the
// shell adds. With FLOOR_VORN_SETTINGS=0 it takes WebKitGTK's defaults, so the gain of those settings
// shows.

#include "floor_page.hpp"

#include <cstring>
#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

#ifndef FLOOR_VORN_SETTINGS
#error "FLOOR_VORN_SETTINGS must be 0 or 1"
#endif

namespace {

constexpr bool vorn_settings = FLOOR_VORN_SETTINGS != 0;

// The same scheme and host as vorn, so the page runs under an origin of the same kind.
constexpr const char* scheme = "hull";
constexpr const char* start_address = "hull://localhost/";

void serve(WebKitURISchemeRequest* request, gpointer)
{
    // Only the two files exist; every other path gets the page, as vorn answers it.
    const char* path = webkit_uri_scheme_request_get_path(request);
    const FloorFile* file = &floor_files[0];
    for (const FloorFile& candidate : floor_files) {
        if (path && std::strcmp(path, candidate.path) == 0)
            file = &candidate;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(file->data, static_cast<gssize>(file->size), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(file->size), file->content_type);
    g_object_unref(stream);
}

WebKitWebContext* create_context()
{
    if constexpr (!vorn_settings)
        return WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_context_get_default()));

    const std::string data_dir = std::string(g_get_user_data_dir()) + "/vorn-floor";
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/vorn-floor";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT,
                                                                "website-data-manager",
                                                                data,
                                                                "process-swap-on-cross-site-navigation-enabled",
                                                                TRUE,
                                                                nullptr));
    g_object_unref(data);
    // vorn asks for the sandbox once a trial run of its launcher has worked (sandbox_trial.cpp); the
    // floor host runs where it works, so it asks without the trial.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

WebKitWebView* create_web_view(WebKitWebContext* context)
{
    if constexpr (!vorn_settings)
        return WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));

    WebKitSettings* settings = webkit_settings_new_with_settings("hardware-acceleration-policy",
                                                                 WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
                                                                 "enable-developer-extras",
                                                                 FALSE,
                                                                 "enable-back-forward-navigation-gestures",
                                                                 FALSE,
                                                                 nullptr);
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, "website-policies", policies, nullptr));
    g_object_unref(policies);
    g_object_unref(settings);
    return view;
}

} // namespace

int main(int argc, char** argv)
{
    if constexpr (vorn_settings)
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE); // as create_backend() in vorn's backend
    gtk_init(&argc, &argv);

    WebKitWebContext* context = create_context();
    // Marked secure and CORS-enabled as vorn marks its origin, so local storage works for the page.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    webkit_web_context_register_uri_scheme(context, scheme, &serve, nullptr, nullptr);

    WebKitWebView* view = create_web_view(context);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Vorn floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    webkit_web_view_load_uri(view, start_address);
    gtk_widget_show_all(window);
    gtk_main();
    g_object_unref(context);
    return 0;
}
