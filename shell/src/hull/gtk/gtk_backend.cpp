// The GTK 3 / WebKitGTK 4.1 backend: windows, their web views, the page origin's request handler and
// the command transport. The only file that includes toolkit headers.

#include "hull/gtk/gtk_backend.hpp"
#include "hull/bridge/message.hpp"
#include "hull/gtk/gobject_ptr.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <map>
#include <optional>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <webkit2/webkit2.h>

namespace hull {
namespace gtk {
namespace {

class GtkBackend;

// Where and when the primary button went down last in a web view: a window move starts from there.
struct Press {
    guint button = 0;
    gdouble x_root = 0;
    gdouble y_root = 0;
    guint32 time = 0;
};

struct NativeWindow {
    GtkBackend* backend = nullptr;
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* webview = nullptr;
    WebKitUserContentManager* content_manager = nullptr;
    WebviewSetup setup;
    GdkWindowState state = GdkWindowState(0);
    std::optional<Press> press;
    bool drag_armed = false;
    // Recent web process crashes, to stop reloading a page that crashes it again and again.
    int recent_crashes = 0;
    gint64 first_recent_crash_us = 0;
};

constexpr int crash_reload_limit = 3;
constexpr gint64 crash_window_us = 30 * G_USEC_PER_SEC;

// The signals that end the program the way its close button does.
constexpr int termination_signals[] = {SIGTERM, SIGINT, SIGHUP};

constexpr const char* dmabuf_renderer_variable = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Our web views never composite (hardware acceleration is off, see make_settings), and WebKit's DMA-BUF
// renderer only ever shows composited content; but unless told otherwise, the UI process sets up EGL
// for it before it starts the network and web processes, which puts Mesa's initialisation on the
// start-up path (about 60 ms on the machines we measure on). The renderer also shows a blank window on
// NVIDIA's proprietary driver under X11. A value the user set stands. Returns whether the variable is
// ours, so that the programs we start for the user do not inherit it (see open_url).
bool keep_webkit_from_dmabuf_renderer()
{
    if (g_getenv(dmabuf_renderer_variable))
        return false;
    g_setenv(dmabuf_renderer_variable, "1", TRUE);
    return true;
}

// WebKit starts its network and web processes in our process group, so a signal sent to the whole
// group (Ctrl+C or a hang-up in a terminal, `kill -- -PGID`) reaches them together with us. The network
// process then dies before it has written out the page's local storage, and a bound saved just before
// is lost. A new process keeps the signal mask of the thread that starts it, so this thread, and every
// thread created from here on, blocks the termination signals; one thread of ours keeps them
// deliverable, and GLib's handler (see run) turns them into a main-loop event from there. The helpers
// still end with us: they leave when their connection to this process closes. Programs that GLib
// starts for us (the opener's) begin with an empty mask, which GLib's spawning sets itself.
void shield_helper_processes_from_group_signals()
{
    static const bool shielded = [] {
        try {
            std::thread([] {
                for (;;)
                    pause();
            }).detach();
        } catch (const std::system_error&) {
            return false; // Without a thread to take them, blocked signals would never arrive at all.
        }
        sigset_t signals;
        sigemptyset(&signals);
        for (int signal_number : termination_signals)
            sigaddset(&signals, signal_number);
        return pthread_sigmask(SIG_BLOCK, &signals, nullptr) == 0;
    }();
    (void)shielded;
}

// The settings the page is shown with. Painting without the compositor costs less memory, starts
// sooner and answers a click faster for a page this small (see bench/); nothing the page does needs
// accelerated compositing.
WebKitSettings* make_settings()
{
    return webkit_settings_new_with_settings("hardware-acceleration-policy",
                                             WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
                                             "enable-developer-extras",
                                             FALSE,
                                             "enable-back-forward-navigation-gestures",
                                             FALSE,
                                             nullptr);
}

void finish_request(WebKitURISchemeRequest* request, Response response)
{
    auto* body = new Bytes(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, body);
    const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);

    GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers); // takes ownership of headers
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// The text page script posted: strings as they are, anything else in its JSON form, so the gate sees
// (and refuses) it instead of the backend guessing.
std::string posted_text(JSCValue* value)
{
    GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0));
    return text ? std::string(text.get()) : std::string();
}

// Keeps a reply object alive until the call is answered; dropping it unanswered releases it. It owns
// one reference to each, so it must never be copied: a copy would release them twice, and the JS
// context is WebKit's shared one, which would then be freed under WebKit's feet.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* message_reply, JSCContext* js_context)
        : reply(webkit_script_message_reply_ref(message_reply))
        , context(JSC_CONTEXT(g_object_ref(js_context)))
    {
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply()
    {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }

    WebKitScriptMessageReply* const reply;
    JSCContext* const context;
};

class GtkBackend final : public Backend {
public:
    GtkBackend(std::string_view program_name, bool own_renderer_variable)
        : m_own_renderer_variable(own_renderer_variable)
    {
        g_set_prgname(std::string(program_name).c_str());
    }

    ~GtkBackend() override
    {
        // Windows still open when the loop ended (a quit) go now, so every web view shuts down cleanly
        // and the network process writes out local storage.
        while (!m_windows.empty())
            gtk_widget_destroy(GTK_WIDGET(m_windows.begin()->second->window));
    }

    Status create_window(const WindowConfig& config, WebviewSetup setup) override
    {
        if (m_windows.contains(config.label))
            return Error{"a window with the label `" + std::string(config.label) + "` already exists"};
        if (!m_context)
            create_web_context(setup);

        auto native = std::make_unique<NativeWindow>();
        native->backend = this;
        native->label = std::string(config.label);
        native->setup = std::move(setup);
        build_webview(*native);
        build_window(*native, config);

        NativeWindow& window = *native;
        m_windows.emplace(window.label, std::move(native));
        webkit_web_view_load_uri(window.webview, window.setup.start_url.c_str());
        gtk_widget_show_all(GTK_WIDGET(window.window));
        if (config.focus)
            gtk_window_present(window.window);
        return Ok{};
    }

    void run(std::function<void()> on_ready) override
    {
        for (int signal_number : termination_signals)
            g_unix_signal_add(signal_number, &GtkBackend::on_termination_signal, this);
        m_on_ready = std::move(on_ready);
        g_idle_add_full(G_PRIORITY_HIGH, &GtkBackend::on_loop_ready, this, nullptr);
        m_running = true;
        gtk_main();
        m_running = false;
    }

    void quit() override
    {
        if (m_running)
            gtk_main_quit();
    }

    std::optional<WindowFacts> window_facts(std::string_view label) override
    {
        NativeWindow* window = find(label);
        if (!window)
            return std::nullopt;
        WindowFacts facts;
        facts.title = gtk_window_get_title(window->window) ? gtk_window_get_title(window->window) : "";
        gtk_window_get_position(window->window, &facts.x, &facts.y);
        gtk_window_get_size(window->window, &facts.width, &facts.height);
        facts.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(window->window));
        facts.maximized = window->state & GDK_WINDOW_STATE_MAXIMIZED;
        facts.minimized = window->state & GDK_WINDOW_STATE_ICONIFIED;
        facts.fullscreen = window->state & GDK_WINDOW_STATE_FULLSCREEN;
        facts.always_on_top = window->state & GDK_WINDOW_STATE_ABOVE;
        facts.focused = gtk_window_is_active(window->window);
        facts.decorated = gtk_window_get_decorated(window->window);
        facts.resizable = gtk_window_get_resizable(window->window);
        facts.visible = gtk_widget_get_visible(GTK_WIDGET(window->window));
        facts.devtools = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(window->webview));
        return facts;
    }

    bool perform(std::string_view label, WindowAction action) override
    {
        NativeWindow* window = find(label);
        if (!window)
            return false;
        const bool maximized = window->state & GDK_WINDOW_STATE_MAXIMIZED;
        switch (action) {
        case WindowAction::minimize:
            gtk_window_iconify(window->window);
            break;
        case WindowAction::maximize:
            gtk_window_maximize(window->window);
            break;
        case WindowAction::unmaximize:
            gtk_window_unmaximize(window->window);
            break;
        case WindowAction::toggle_maximize:
            maximized ? gtk_window_unmaximize(window->window) : gtk_window_maximize(window->window);
            break;
        case WindowAction::close:
            // Not while WebKit is still delivering the message that asked for it.
            g_idle_add(
                [](gpointer widget) {
                    gtk_widget_destroy(GTK_WIDGET(widget));
                    g_object_unref(widget);
                    return G_SOURCE_REMOVE;
                },
                g_object_ref(window->window));
            break;
        case WindowAction::start_dragging:
            // The move starts on the next motion with the button held (see on_motion).
            window->drag_armed = window->press.has_value();
            break;
        case WindowAction::toggle_devtools: {
            WebKitWebInspector* inspector = webkit_web_view_get_inspector(window->webview);
            if (webkit_web_inspector_get_web_view(inspector))
                webkit_web_inspector_close(inspector);
            else
                webkit_web_inspector_show(inspector);
            break;
        }
        }
        return true;
    }

    std::vector<std::string> window_labels() override
    {
        std::vector<std::string> labels;
        for (const auto& [label, window] : m_windows)
            labels.push_back(label);
        return labels;
    }

    void evaluate_script(std::string_view label, std::string script) override
    {
        if (NativeWindow* window = find(label))
            webkit_web_view_evaluate_javascript(window->webview,
                                                script.c_str(),
                                                static_cast<gssize>(script.size()),
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr);
    }

    std::vector<MonitorFacts> monitors() override
    {
        std::vector<MonitorFacts> list;
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return list;
        const int count = gdk_display_get_n_monitors(display);
        for (int i = 0; i < count; ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            GdkRectangle bounds{}, work_area{};
            gdk_monitor_get_geometry(monitor, &bounds);
            gdk_monitor_get_workarea(monitor, &work_area);
            const char* model = gdk_monitor_get_model(monitor);
            list.push_back(MonitorFacts{
                .name = model ? model : "",
                .bounds = {bounds.x, bounds.y, bounds.width, bounds.height},
                .work_area = {work_area.x, work_area.y, work_area.width, work_area.height},
                .scale_factor = static_cast<double>(gdk_monitor_get_scale_factor(monitor)),
                .primary = gdk_monitor_is_primary(monitor) != FALSE,
            });
        }
        return list;
    }

    std::optional<Point> cursor_position() override
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer)
            return std::nullopt;
        Point point;
        gdk_device_get_position(pointer, nullptr, &point.x, &point.y);
        return point;
    }

    ThemeFacts theme() override
    {
        ThemeFacts facts;
        GtkSettings* settings = gtk_settings_get_default();
        if (!settings)
            return facts;
        gboolean prefers_dark = FALSE;
        gchar* name = nullptr;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name", &name, nullptr);
        GCharPtr owned(name);
        facts.prefers_dark = prefers_dark != FALSE;
        // GTK_THEME ("Adwaita:dark") replaces the configured theme without changing the setting.
        const char* forced = std::getenv("GTK_THEME");
        facts.name = forced && *forced ? forced : owned ? owned.get() : "";
        return facts;
    }

    Status open_url(std::string_view url) override
    {
        // Started the way the desktop starts programs (display, startup notification), with the
        // user's environment rather than what we set for our own web views.
        GObjectPtr<GdkAppLaunchContext> launch(gdk_display_get_app_launch_context(gdk_display_get_default()));
        if (m_own_renderer_variable)
            g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(launch.get()), dmabuf_renderer_variable);
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(std::string(url).c_str(), G_APP_LAUNCH_CONTEXT(launch.get()), &error)) {
            std::string message = error ? error->message : "unknown error";
            g_clear_error(&error);
            return Error{"Failed to open url " + std::string(url) + ": " + message};
        }
        return Ok{};
    }

    Status reveal_in_file_manager(const std::vector<std::string>& paths) override;

private:
    NativeWindow* find(std::string_view label)
    {
        const auto it = m_windows.find(label);
        return it == m_windows.end() ? nullptr : it->second.get();
    }

    void create_web_context(const WebviewSetup& setup)
    {
        GObjectPtr<WebKitWebsiteDataManager> data(
            setup.data_dir.empty()
                ? webkit_website_data_manager_new(nullptr)
                : webkit_website_data_manager_new("base-data-directory",
                                                  setup.data_dir.c_str(),
                                                  "base-cache-directory",
                                                  setup.cache_dir.empty() ? nullptr : setup.cache_dir.c_str(),
                                                  nullptr));
        m_context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
        // One page, one web process: nothing is gained from a second one.
        webkit_web_context_set_cache_model(m_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

        const std::string scheme = setup.origin.substr(0, setup.origin.find(':'));
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context.get());
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
        m_serve = setup.serve;
        webkit_web_context_register_uri_scheme(
            m_context.get(), scheme.c_str(), &GtkBackend::on_scheme_request, this, nullptr);
    }

    void build_webview(NativeWindow& window)
    {
        window.content_manager = webkit_user_content_manager_new();
        for (const std::string& source : window.setup.document_scripts) {
            WebKitUserScript* script = webkit_user_script_new(source.c_str(),
                                                              WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                              nullptr,
                                                              nullptr);
            webkit_user_content_manager_add_script(window.content_manager, script);
            webkit_user_script_unref(script);
        }
        webkit_user_content_manager_register_script_message_handler_with_reply(window.content_manager, "hull", nullptr);
        g_signal_connect(window.content_manager,
                         "script-message-with-reply-received::hull",
                         G_CALLBACK(&GtkBackend::on_script_message),
                         &window);

        GObjectPtr<WebKitSettings> settings(make_settings());
        GObjectPtr<WebKitWebsitePolicies> policies(
            webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
        window.webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                                      "web-context",
                                                      m_context.get(),
                                                      "user-content-manager",
                                                      window.content_manager,
                                                      "settings",
                                                      settings.get(),
                                                      "website-policies",
                                                      policies.get(),
                                                      nullptr));
        g_object_unref(window.content_manager); // the web view holds it now

        g_signal_connect(window.webview, "button-press-event", G_CALLBACK(&GtkBackend::on_button_press), &window);
        g_signal_connect(window.webview, "button-release-event", G_CALLBACK(&GtkBackend::on_button_release), &window);
        g_signal_connect(window.webview, "motion-notify-event", G_CALLBACK(&GtkBackend::on_motion), &window);
        g_signal_connect(
            window.webview, "web-process-terminated", G_CALLBACK(&GtkBackend::on_web_process_gone), &window);
    }

    void build_window(NativeWindow& window, const WindowConfig& config)
    {
        window.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_title(window.window, std::string(config.title).c_str());
        gtk_window_set_default_size(window.window, config.width, config.height);
        gtk_window_set_decorated(window.window, config.decorations);
        gtk_window_set_resizable(window.window, config.resizable);
        gtk_window_set_keep_above(window.window, config.always_on_top);
        gtk_window_set_keep_below(window.window, config.always_on_bottom);
        gtk_window_set_skip_taskbar_hint(window.window, config.skip_taskbar);
        gtk_window_set_accept_focus(window.window, true);
        if (config.maximized)
            gtk_window_maximize(window.window);
        if (config.fullscreen)
            gtk_window_fullscreen(window.window);
        if (config.visible_on_all_workspaces)
            gtk_window_stick(window.window);

        const Icon& icon = window.setup.icon;
        if (icon.width > 0 && icon.rgba.size() >= std::size_t{icon.width} * icon.height * 4) {
            // The pixels are constants of the executable: the pixbuf borrows them.
            GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(icon.rgba.data(),
                                                                  GDK_COLORSPACE_RGB,
                                                                  TRUE,
                                                                  8,
                                                                  static_cast<int>(icon.width),
                                                                  static_cast<int>(icon.height),
                                                                  static_cast<int>(icon.width * 4),
                                                                  nullptr,
                                                                  nullptr));
            gtk_window_set_icon(window.window, pixbuf.get());
        }

        gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.webview));
        g_signal_connect(window.window, "window-state-event", G_CALLBACK(&GtkBackend::on_window_state), &window);
        g_signal_connect(window.window, "destroy", G_CALLBACK(&GtkBackend::on_window_destroyed), &window);
    }

    static gboolean on_loop_ready(gpointer self)
    {
        auto* backend = static_cast<GtkBackend*>(self);
        if (backend->m_on_ready)
            backend->m_on_ready();
        return G_SOURCE_REMOVE;
    }

    static gboolean on_termination_signal(gpointer self)
    {
        // Ends like the close button: every window goes, then the loop.
        auto* backend = static_cast<GtkBackend*>(self);
        while (!backend->m_windows.empty())
            gtk_widget_destroy(GTK_WIDGET(backend->m_windows.begin()->second->window));
        backend->quit();
        return G_SOURCE_CONTINUE;
    }

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self)
    {
        auto* backend = static_cast<GtkBackend*>(self);
        Response response;
        try {
            response = backend->m_serve(webkit_uri_scheme_request_get_uri(request));
        } catch (const std::exception& error) {
            response.status = 500;
            response.headers = {{"Content-Type", "text/plain"}};
            const std::string_view text = error.what();
            response.body.assign(text.begin(), text.end());
        }
        finish_request(request, std::move(response));
    }

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer data)
    {
        auto* window = static_cast<NativeWindow*>(data);
        auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
        const char* uri = webkit_web_view_get_uri(window->webview);
        const Caller caller{window->label, window->label, uri ? uri : ""};
        try {
            window->setup.on_message(posted_text(value), caller, [pending](Answer answer) {
                const std::string text = encode_answer(answer);
                GObjectPtr<JSCValue> result(jsc_value_new_string(pending->context, text.c_str()));
                webkit_script_message_reply_return_value(pending->reply, result.get());
            });
        } catch (const std::exception& error) {
            std::fprintf(stderr, "hull: a command failed unexpectedly: %s\n", error.what());
        }
        return TRUE;
    }

    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data)
    {
        auto* window = static_cast<NativeWindow*>(data);
        if (event->button == GDK_BUTTON_PRIMARY)
            window->press = Press{event->button, event->x_root, event->y_root, event->time};
        window->drag_armed = false;
        return FALSE; // the page sees every press
    }

    static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer data)
    {
        static_cast<NativeWindow*>(data)->drag_armed = false;
        return FALSE;
    }

    // Starting the move on the press itself would hand the pointer to the window manager before the
    // second press of a double press reaches the page, so the move waits for the first motion.
    static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data)
    {
        auto* window = static_cast<NativeWindow*>(data);
        if (!window->drag_armed)
            return FALSE;
        window->drag_armed = false;
        if (!(event->state & GDK_BUTTON1_MASK) || !window->press)
            return FALSE;
        const Press& press = *window->press;
        gtk_window_begin_move_drag(window->window,
                                   static_cast<gint>(press.button),
                                   static_cast<gint>(press.x_root),
                                   static_cast<gint>(press.y_root),
                                   press.time);
        return TRUE;
    }

    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data)
    {
        static_cast<NativeWindow*>(data)->state = event->new_window_state;
        return FALSE;
    }

    static void on_web_process_gone(WebKitWebView* webview, WebKitWebProcessTerminationReason reason, gpointer data)
    {
        auto* window = static_cast<NativeWindow*>(data);
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
            return;
        const gint64 now = g_get_monotonic_time();
        if (window->recent_crashes == 0 || now - window->first_recent_crash_us > crash_window_us) {
            window->recent_crashes = 0;
            window->first_recent_crash_us = now;
        }
        if (++window->recent_crashes > crash_reload_limit) {
            std::fprintf(stderr,
                         "hull: the web process of window `%s` keeps ending; not reloading again\n",
                         window->label.c_str());
            return;
        }
        std::fprintf(stderr, "hull: the web process of window `%s` ended; reloading the page\n", window->label.c_str());
        webkit_web_view_reload(webview);
    }

    static void on_window_destroyed(GtkWidget*, gpointer data)
    {
        auto* window = static_cast<NativeWindow*>(data);
        GtkBackend* backend = window->backend;
        g_signal_handlers_disconnect_by_data(window->content_manager, window);
        backend->m_windows.erase(window->label); // `window` is gone from here on
        if (backend->m_windows.empty())
            backend->quit();
    }

    std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> m_windows;
    GObjectPtr<WebKitWebContext> m_context;
    std::function<Response(std::string_view)> m_serve;
    std::function<void()> m_on_ready;
    bool m_running = false;
    const bool m_own_renderer_variable;
};

Status GtkBackend::reveal_in_file_manager(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return Ok{};
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const std::string& path : paths) {
        GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
        if (!uri)
            return Error{"Failed to reveal " + path + ": not an absolute path"};
        g_variant_builder_add(&uris, "s", uri.get());
    }

    GError* error = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (bus) {
        GVariant* result = g_dbus_connection_call_sync(bus.get(),
                                                       "org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1",
                                                       "ShowItems",
                                                       g_variant_new("(ass)", &uris, ""),
                                                       nullptr,
                                                       G_DBUS_CALL_FLAGS_NONE,
                                                       5000,
                                                       nullptr,
                                                       &error);
        if (result) {
            g_variant_unref(result);
            return Ok{};
        }
    } else {
        g_variant_builder_clear(&uris);
    }
    g_clear_error(&error);

    // No file manager speaks the interface: open the folder that holds the first file instead.
    GCharPtr folder(g_path_get_dirname(paths.front().c_str()));
    GCharPtr folder_uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
    if (!folder_uri)
        return Error{"Failed to reveal " + paths.front()};
    return open_url(folder_uri.get());
}

} // namespace
} // namespace gtk

Result<std::unique_ptr<Backend>> create_backend(std::string_view program_name)
{
    const bool own_renderer_variable = gtk::keep_webkit_from_dmabuf_renderer();
    gtk::shield_helper_processes_from_group_signals();
    if (!gtk_init_check(nullptr, nullptr))
        return Error{"failed to initialise GTK: cannot open display"};
    return std::unique_ptr<Backend>(std::make_unique<gtk::GtkBackend>(program_name, own_renderer_variable));
}

} // namespace hull
