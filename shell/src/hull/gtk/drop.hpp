#pragma once

// Drags over a web view taken by the shell (see drop.cpp).

#include "hull/webview/drop_events.hpp"

#include <functional>
#include <gtk/gtk.h>
#include <string>

namespace hull::gtk {

// Takes every drag over `widget` (the web view) away from the web engine and reports its steps to
// `on_drag`: what is dropped is the shell's, never a page to load. Lives no longer than the widget.
class DropTarget {
public:
    DropTarget(GtkWidget* widget, std::function<void(const DragEvent&)> on_drag);
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;
    ~DropTarget();

private:
    void report(DragPhase phase, std::string offered = {});
    void forget_drag();
    // Drops the "leave" waiting in an idle, if any.
    void cancel_leave();

    gboolean on_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time);
    void on_leave(GtkWidget*, GdkDragContext* context, guint time);
    gboolean on_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time);
    void on_data(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint info, guint time);
    gboolean on_left();

    GtkWidget* m_widget;
    std::function<void(const DragEvent&)> m_on_drag;
    GdkDragContext* m_context = nullptr; // the drag under way; compared, never used after it ends
    bool m_requested = false;            // the carried data has been asked for
    bool m_entered = false;              // the page has heard "enter"
    bool m_dropping = false;             // dropped; the data is still on its way
    guint m_drop_time = 0;
    int m_x = 0, m_y = 0;
    guint m_leave_source = 0;
};

} // namespace hull::gtk
