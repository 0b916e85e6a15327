#pragma once

// One top-level window with its web view (see window.cpp).

#include "hull/backend.hpp"
#include "hull/config.hpp"
#include "hull/gtk/drag_to_move.hpp"
#include "hull/gtk/drop.hpp"
#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/page_zoom.hpp"
#include "hull/gtk/script_messages.hpp"

#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <webkit2/webkit2.h>

namespace hull::gtk {

// A window and the web view that fills it, built from the window's configuration. It answers the
// core's queries and actions on them and reports what happens to them; GTK owns the widgets, and this
// object lives until the window is destroyed.
class NativeWindow {
public:
    using DestroyedCallback = std::function<void(NativeWindow&)>;

    // Builds the window and its web view in `context`, without showing them. `on_destroyed` runs
    // when the window is destroyed; it must drop this object. Large byte items of the answers to its
    // page are parked in `parked` and copied on `workers`, which must outlive the window.
    NativeWindow(WebKitWebContext* context, const WindowConfig& config, WebviewSetup setup,
                 DestroyedCallback on_destroyed, SweptParkedBytes& parked, WorkerPool& workers);
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;
    ~NativeWindow();

    [[nodiscard]] const std::string& label() const { return m_route.label; }

    // Starts loading the page and shows the window as configured.
    void open();
    // Destroys the window now (the web view goes with it); `on_destroyed` runs before this returns.
    void destroy();

    [[nodiscard]] WindowFacts facts() const;
    void perform(WindowAction action);
    void evaluate_script(const std::string& script);
    void reload();
    // Runs one of WebKit's editing commands (WEBKIT_EDITING_COMMAND_COPY, ...) in the page.
    void edit(const char* command);

    // The window's accelerator group, made on first use.
    [[nodiscard]] GtkAccelGroup* accelerators();
    // Shows `bar` above the web view in place of the current menu bar; null: no menu bar.
    void set_menu_bar(GtkWidget* bar);
    [[nodiscard]] GtkWidget* webview_widget() const { return GTK_WIDGET(m_webview); }
    [[nodiscard]] GtkWindow* gtk_window() const { return m_window; }

private:
    void build_webview(WebKitWebContext* context);
    void build_window();

    gboolean on_window_state(GtkWidget*, GdkEventWindowState* event);
    gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason reason);
    void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event);
    void on_window_destroyed(GtkWidget*);
    void on_menu_bar_destroyed(GtkWidget* gone);

    const WindowConfig m_config;
    WebviewSetup m_setup;
    DestroyedCallback m_on_destroyed;
    CommittedDocument m_document;
    MessageRoute m_route;
    GObjectPtr<WebKitUserContentManager> m_content_manager;
    WebKitWebView* m_webview = nullptr;      // owned by m_window
    GtkWindow* m_window = nullptr;           // owned by GTK's list of top-level windows
    GtkBox* m_layout = nullptr;              // the menu bar, if any, over the web view
    GtkWidget* m_menu_bar = nullptr;         // owned by m_layout
    GtkAccelGroup* m_accelerators = nullptr; // owned by m_window
    GdkWindowState m_state = GdkWindowState(0);
    std::unique_ptr<DropTarget> m_drop_target; // while the configuration gives drops to the shell
    std::unique_ptr<DragToMove> m_drag_to_move;
    std::unique_ptr<PageZoomFollower> m_page_zoom;
};

} // namespace hull::gtk
