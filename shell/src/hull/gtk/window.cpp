// A window and its web view: the window's configuration becomes GTK and WebKit settings, the core's
// window actions become toolkit calls, and the web view's events become the core's callbacks.

#include "hull/gtk/window.hpp"

#include "hull/base/names.hpp"
#include "hull/desktop/display_scale.hpp"
#include "hull/gtk/byte_channel/shell_end.hpp"
#include "hull/gtk/main_loop.hpp"
#include "hull/gtk/placement.hpp"
#include "hull/gtk/policy_decisions.hpp"
#include "hull/gtk/resize_grips.hpp"
#include "hull/gtk/rgba_pixbuf.hpp"
#include "hull/gtk/signal.hpp"

#include <utility>

namespace hull::gtk {
namespace {

using UserScriptPtr = GlibPtr<WebKitUserScript, webkit_user_script_unref>;

// The settings the page is shown with. Painting without the compositor costs less memory, starts
// sooner and answers a click faster for a page this small (see bench/); nothing the page does needs
// accelerated compositing. The developer extras (the web inspector) are on only when the window's
// configuration asks for them.
GObjectPtr<WebKitSettings> make_settings(const WebviewSwitches& switches)
{
    return GObjectPtr<WebKitSettings>(webkit_settings_new_with_settings("hardware-acceleration-policy",
                                                                        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
                                                                        "enable-developer-extras",
                                                                        switches.devtools ? TRUE : FALSE,
                                                                        "enable-back-forward-navigation-gestures",
                                                                        FALSE,
                                                                        nullptr));
}

// WebKit's own default lets media play without a gesture only while muted.
GObjectPtr<WebKitWebsitePolicies> make_policies(const WebviewSwitches& switches)
{
    return GObjectPtr<WebKitWebsitePolicies>(webkit_website_policies_new_with_policies(
        "autoplay", switches.autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr));
}

// Lets the desktop show through where the page paints nothing, when the display can blend windows.
void make_transparent(GtkWindow* window, WebKitWebView* webview)
{
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window))))
        gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(webview, &clear);
}

// How a window without the system's frame is framed. Where the desktop composites (every Wayland
// compositor, an X11 window manager that composites), GTK's client-side frame with an empty title bar
// casts the shadow and keeps its resize grips outside the page, in the shadow's margin. Where it does
// not, that frame could show no shadow and would draw a solid border around the page instead, so the
// window stays bare and thin grips inside its edges resize it (see resize_grips.cpp). Decided once,
// when the window is made.
enum class Framing { system, client_side, bare_with_grips, bare };

Framing choose_framing(const WindowConfig& config, GtkWindow* window)
{
    if (config.decorations)
        return Framing::system;
    if (!config.resizable)
        return Framing::bare;
    return gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(window))) ? Framing::client_side
                                                                               : Framing::bare_with_grips;
}

// GTK draws its own frame once a window has a title-bar widget; this one is never shown, so the frame
// keeps only its shadow and its grips, and the page draws the title bar.
void use_client_side_frame(GtkWindow* window)
{
    GtkWidget* empty_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_no_show_all(empty_bar, TRUE);
    gtk_window_set_titlebar(window, empty_bar);
}

} // namespace

NativeWindow::NativeWindow(WebKitWebContext* context, const WindowConfig& config, WebviewSetup setup,
                           DestroyedCallback on_destroyed, SweptParkedBytes& parked, WorkerPool& workers)
    : m_config(config)
    , m_setup(std::move(setup))
    , m_on_destroyed(std::move(on_destroyed))
    , m_document(m_setup.on_page_left)
    , m_route{
          std::string(config.label), nullptr, m_setup.on_message, m_setup.on_dropped, &m_document, &parked, &workers}
{
    build_webview(context);
    build_window();
}

NativeWindow::~NativeWindow()
{
    // The window is being destroyed (see on_window_destroyed): nothing of WebKit's may call into this
    // object any more, and the content manager, which WebKit may keep a little longer, may not reach
    // the route either.
    m_drop_target.reset();
    stop_receiving_script_messages(m_content_manager.get(), m_route);
    stop_answering_byte_requests(m_webview, m_route);
    m_drag_to_move.reset();
    m_page_zoom.reset();
    g_signal_handlers_disconnect_by_data(m_webview, this);
    g_signal_handlers_disconnect_by_data(m_window, this);
    if (m_menu_bar)
        g_signal_handlers_disconnect_by_data(m_menu_bar, this);
}

void NativeWindow::build_webview(WebKitWebContext* context)
{
    m_content_manager.reset(webkit_user_content_manager_new());
    for (const std::string& source : m_setup.document_scripts) {
        UserScriptPtr script(webkit_user_script_new(source.c_str(),
                                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                    nullptr,
                                                    nullptr));
        webkit_user_content_manager_add_script(m_content_manager.get(), script.get());
    }
    const std::string world(shell_world_name);
    for (const std::string& source : m_setup.shell_world_scripts) {
        UserScriptPtr script(webkit_user_script_new_for_world(source.c_str(),
                                                              WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                              world.c_str(),
                                                              nullptr,
                                                              nullptr));
        webkit_user_content_manager_add_script(m_content_manager.get(), script.get());
    }
    receive_script_messages(m_content_manager.get(), m_route);

    const GObjectPtr<WebKitSettings> settings = make_settings(m_setup.switches);
    const GObjectPtr<WebKitWebsitePolicies> policies = make_policies(m_setup.switches);
    m_webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                             "web-context",
                                             context,
                                             "user-content-manager",
                                             m_content_manager.get(),
                                             "settings",
                                             settings.get(),
                                             "website-policies",
                                             policies.get(),
                                             nullptr));
    m_route.webview = m_webview;
    answer_byte_requests(m_webview, m_route);

    m_drag_to_move = std::make_unique<DragToMove>(GTK_WIDGET(m_webview));
    connect_member<&NativeWindow::on_decide_policy>(m_webview, "decide-policy", this);
    if (m_config.drag_drop && m_setup.on_drag)
        m_drop_target = std::make_unique<DropTarget>(GTK_WIDGET(m_webview), m_setup.on_drag);
    connect_member<&NativeWindow::on_web_process_gone>(m_webview, "web-process-terminated", this);
    connect_member<&NativeWindow::on_load_changed>(m_webview, "load-changed", this);
}

void NativeWindow::build_window()
{
    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(m_window, std::string(m_config.title).c_str());
    // The description's size is the page's, in CSS pixels; the engine zooms the page by the desktop's
    // font resolution, and the window grows with it (see page_zoom.cpp).
    m_page_zoom = std::make_unique<PageZoomFollower>(m_window);
    gtk_window_set_default_size(m_window,
                                toolkit_length(m_config.width, m_page_zoom->page_zoom()),
                                toolkit_length(m_config.height, m_page_zoom->page_zoom()));
    const Framing framing = choose_framing(m_config, m_window);
    if (framing == Framing::client_side)
        use_client_side_frame(m_window);
    else
        gtk_window_set_decorated(m_window, m_config.decorations);
    gtk_window_set_resizable(m_window, m_config.resizable);
    gtk_window_set_deletable(m_window, m_config.closable);
    gtk_window_set_keep_above(m_window, m_config.always_on_top);
    gtk_window_set_keep_below(m_window, m_config.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(m_window, m_config.skip_taskbar);
    gtk_window_set_accept_focus(m_window, true);
    if (m_config.maximized)
        gtk_window_maximize(m_window);
    if (m_config.fullscreen)
        gtk_window_fullscreen(m_window);
    if (m_config.visible_on_all_workspaces)
        gtk_window_stick(m_window);
    if (m_config.transparent)
        make_transparent(m_window, m_webview);

    const Icon& icon = m_setup.icon;
    if (icon.width > 0 && icon.rgba.size() >= std::size_t{icon.width} * icon.height * 4) {
        // The pixels are constants of the executable: the pixbuf borrows them.
        const GBytesPtr pixels(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
        gtk_window_set_icon(m_window, pixbuf_from_rgba(pixels.get(), icon.width, icon.height).get());
    }

    // A box, so that a menu bar can sit above the web view; without one the web view fills it alone.
    m_layout = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    gtk_box_pack_end(m_layout, GTK_WIDGET(m_webview), TRUE, TRUE, 0);
    if (framing == Framing::bare_with_grips)
        add_resize_grips(m_window, GTK_WIDGET(m_layout));
    else
        gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_layout));
    connect_member<&NativeWindow::on_window_state>(m_window, "window-state-event", this);
    connect_member<&NativeWindow::on_window_destroyed>(m_window, "destroy", this);
}

void NativeWindow::open()
{
    webkit_web_view_load_uri(m_webview, m_setup.start_url.c_str());
    if (!m_config.visible) {
        // Ready to appear with its page (and its grips, if any) whenever the window is shown.
        gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(m_window)));
        return;
    }
    gtk_widget_show_all(GTK_WIDGET(m_window));
    if (m_config.focus)
        gtk_window_present(m_window);
}

void NativeWindow::destroy() { gtk_widget_destroy(GTK_WIDGET(m_window)); }

WindowFacts NativeWindow::facts() const
{
    WindowFacts facts;
    const char* title = gtk_window_get_title(m_window);
    facts.title = title ? title : "";
    gtk_window_get_position(m_window, &facts.x, &facts.y);
    gtk_window_get_size(m_window, &facts.width, &facts.height);
    facts.webview_width = gtk_widget_get_allocated_width(GTK_WIDGET(m_webview));
    facts.webview_height = gtk_widget_get_allocated_height(GTK_WIDGET(m_webview));
    facts.scale = {gtk_widget_get_scale_factor(GTK_WIDGET(m_window)), m_page_zoom->page_zoom()};
    if (!display_places_windows(gtk_widget_get_display(GTK_WIDGET(m_window)))) {
        // GTK's position here is only where the content sits in the window's own surface.
        facts.placed = false;
        facts.x = facts.y = 0;
        facts.shown_on = monitor_showing(m_window);
    }
    facts.maximized = m_state & GDK_WINDOW_STATE_MAXIMIZED;
    facts.minimized = m_state & GDK_WINDOW_STATE_ICONIFIED;
    facts.fullscreen = m_state & GDK_WINDOW_STATE_FULLSCREEN;
    facts.always_on_top = m_state & GDK_WINDOW_STATE_ABOVE;
    facts.focused = gtk_window_is_active(m_window);
    // A client-side frame is decorated in GTK's sense, but it is no system frame: the page draws the
    // window's title bar either way.
    facts.decorated = m_config.decorations;
    facts.resizable = gtk_window_get_resizable(m_window);
    facts.visible = gtk_widget_get_visible(GTK_WIDGET(m_window));
    // GTK 3 has no switch for the window manager's minimise and maximise buttons: these are what the
    // window was configured with.
    facts.maximizable = m_config.maximizable;
    facts.minimizable = m_config.minimizable;
    facts.closable = m_config.closable;
    facts.devtools = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(m_webview));
    return facts;
}

void NativeWindow::perform(WindowAction action)
{
    switch (action) {
    case WindowAction::minimize:
        gtk_window_iconify(m_window);
        break;
    case WindowAction::maximize:
        gtk_window_maximize(m_window);
        break;
    case WindowAction::unmaximize:
        gtk_window_unmaximize(m_window);
        break;
    case WindowAction::toggle_maximize:
        if (m_state & GDK_WINDOW_STATE_MAXIMIZED)
            gtk_window_unmaximize(m_window);
        else
            gtk_window_maximize(m_window);
        break;
    case WindowAction::close:
        // Not while WebKit is still delivering the message that asked for it. The task holds a
        // reference to the window until it has run, or until it is dropped unrun.
        run_when_idle([window = shared_ref(m_window)] { gtk_widget_destroy(GTK_WIDGET(window.get())); });
        break;
    case WindowAction::start_dragging:
        m_drag_to_move->arm();
        break;
    case WindowAction::toggle_devtools: {
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(m_webview);
        if (webkit_web_inspector_get_web_view(inspector))
            webkit_web_inspector_close(inspector);
        else
            webkit_web_inspector_show(inspector);
        break;
    }
    }
}

void NativeWindow::evaluate_script(const std::string& script)
{
    webkit_web_view_evaluate_javascript(
        m_webview, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void NativeWindow::reload() { webkit_web_view_reload(m_webview); }

void NativeWindow::edit(const char* command) { webkit_web_view_execute_editing_command(m_webview, command); }

GtkAccelGroup* NativeWindow::accelerators()
{
    if (!m_accelerators) {
        GObjectPtr<GtkAccelGroup> group(gtk_accel_group_new());
        gtk_window_add_accel_group(m_window, group.get());
        m_accelerators = group.get(); // the window keeps its own reference
    }
    return m_accelerators;
}

void NativeWindow::set_menu_bar(GtkWidget* bar)
{
    if (m_menu_bar)
        gtk_widget_destroy(m_menu_bar);
    m_menu_bar = bar;
    if (!bar)
        return;
    gtk_box_pack_start(m_layout, bar, FALSE, FALSE, 0);
    connect_member<&NativeWindow::on_menu_bar_destroyed>(bar, "destroy", this);
    gtk_widget_show_all(bar);
}

void NativeWindow::on_menu_bar_destroyed(GtkWidget* gone)
{
    if (m_menu_bar == gone)
        m_menu_bar = nullptr;
}

gboolean NativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* event)
{
    m_state = event->new_window_state;
    return FALSE;
}

// Which navigations go ahead, and which responses are shown, is the core's decision.
gboolean NativeWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    return decide_policy(decision, type, m_setup.origin);
}

// What to do about it (reload, or give up on a page that keeps crashing) is the core's decision.
void NativeWindow::on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason reason)
{
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    if (m_setup.on_web_process_ended)
        m_setup.on_web_process_ended();
}

// Which document the calls come from, and when the page ends, is the committed document's to decide.
void NativeWindow::on_load_changed(WebKitWebView* webview, WebKitLoadEvent event)
{
    static constexpr std::pair<WebKitLoadEvent, LoadStep> steps[] = {
        {WEBKIT_LOAD_STARTED, LoadStep::started},
        {WEBKIT_LOAD_REDIRECTED, LoadStep::redirected},
        {WEBKIT_LOAD_COMMITTED, LoadStep::committed},
        {WEBKIT_LOAD_FINISHED, LoadStep::finished},
    };
    const char* uri = webkit_web_view_get_uri(webview);
    for (const auto& [webkit_event, step] : steps) {
        if (webkit_event == event)
            m_document.on_load(step, uri ? uri : "");
    }
}

void NativeWindow::on_window_destroyed(GtkWidget*)
{
    m_document.on_webview_gone();
    // A copy: the callback drops this object, and with it the callback's own state.
    const DestroyedCallback on_destroyed = m_on_destroyed;
    on_destroyed(*this); // this object is gone from here on
}

} // namespace hull::gtk
