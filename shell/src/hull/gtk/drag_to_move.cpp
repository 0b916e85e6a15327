// Moving a window by dragging in its page. Starting the move on the press itself would hand the
// pointer to the window manager before the second press of a double press reaches the page, so the
// move waits for the first motion after the page asked for it.

#include "hull/gtk/drag_to_move.hpp"

#include "hull/gtk/signal.hpp"

namespace hull::gtk {

DragToMove::DragToMove(GtkWidget* widget)
    : m_widget(widget)
{
    connect_member<&DragToMove::on_button_press>(widget, "button-press-event", this);
    connect_member<&DragToMove::on_button_release>(widget, "button-release-event", this);
    connect_member<&DragToMove::on_motion>(widget, "motion-notify-event", this);
}

DragToMove::~DragToMove() { g_signal_handlers_disconnect_by_data(m_widget, this); }

gboolean DragToMove::on_button_press(GtkWidget*, GdkEventButton* event)
{
    if (event->button == GDK_BUTTON_PRIMARY)
        m_press = Press{event->button, event->x_root, event->y_root, event->time};
    m_armed = false;
    return FALSE; // the page sees every press
}

gboolean DragToMove::on_button_release(GtkWidget*, GdkEventButton*)
{
    m_armed = false;
    return FALSE;
}

gboolean DragToMove::on_motion(GtkWidget* widget, GdkEventMotion* event)
{
    if (!m_armed)
        return FALSE;
    m_armed = false;
    if (!(event->state & GDK_BUTTON1_MASK) || !m_press)
        return FALSE;
    gtk_window_begin_move_drag(GTK_WINDOW(gtk_widget_get_toplevel(widget)),
                               static_cast<gint>(m_press->button),
                               static_cast<gint>(m_press->x_root),
                               static_cast<gint>(m_press->y_root),
                               m_press->time);
    return TRUE;
}

} // namespace hull::gtk
