// Drags over the web view, taken by the shell. The handlers run before the web engine's own and end
// the signal there, so the engine never sees the drag: nothing dropped becomes a page load, and the
// page hears the drag only through the shell's events (see hull/webview/drop_events.hpp).
//
// GTK announces the end of every drag over a widget with "drag-leave", a drop included (it comes just
// before "drag-drop"), so "leave" is reported from an idle, once it is clear that no drop followed.

#include "hull/gtk/drop.hpp"

#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/signal.hpp"

#include <array>
#include <string_view>

namespace hull::gtk {
namespace {

// What the shell asks a source for, best first: a list of addresses, else plain text.
constexpr std::array<std::string_view, 4> wanted_targets{
    "text/uri-list",
    "text/plain;charset=utf-8",
    "UTF8_STRING",
    "text/plain",
};

GdkAtom offered_target(GdkDragContext* context)
{
    for (std::string_view wanted : wanted_targets) {
        for (GList* item = gdk_drag_context_list_targets(context); item; item = item->next) {
            auto* atom = static_cast<GdkAtom>(item->data);
            const GCharPtr name(gdk_atom_name(atom));
            if (name && wanted == name.get())
                return atom;
        }
    }
    return GDK_NONE;
}

std::string selection_text(GtkSelectionData* data)
{
    if (gtk_selection_data_get_length(data) <= 0)
        return {};
    const GCharPtr name(gdk_atom_name(gtk_selection_data_get_target(data)));
    const bool uri_list = name && std::string_view(name.get()) == "text/uri-list";
    if (!uri_list) {
        if (const GlibPtr<guchar, g_free> text{gtk_selection_data_get_text(data)})
            return std::string(reinterpret_cast<const char*>(text.get()));
    }
    return std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                       static_cast<std::size_t>(gtk_selection_data_get_length(data)));
}

} // namespace

DropTarget::DropTarget(GtkWidget* widget, std::function<void(const DragEvent&)> on_drag)
    : m_widget(widget)
    , m_on_drag(std::move(on_drag))
{
    connect_member<&DropTarget::on_motion>(widget, "drag-motion", this);
    connect_member<&DropTarget::on_leave>(widget, "drag-leave", this);
    connect_member<&DropTarget::on_drop>(widget, "drag-drop", this);
    connect_member<&DropTarget::on_data>(widget, "drag-data-received", this);
}

DropTarget::~DropTarget()
{
    cancel_leave();
    g_signal_handlers_disconnect_by_data(m_widget, this);
}

void DropTarget::cancel_leave()
{
    if (m_leave_source)
        g_source_remove(m_leave_source);
    m_leave_source = 0;
}

void DropTarget::report(DragPhase phase, std::string offered)
{
    m_on_drag(DragEvent{phase, std::move(offered), m_x, m_y});
}

void DropTarget::forget_drag()
{
    m_context = nullptr;
    m_requested = m_entered = m_dropping = false;
}

gboolean DropTarget::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time)
{
    cancel_leave(); // back over the view before the idle ran: the same drag goes on
    if (context != m_context) {
        if (m_entered)
            report(DragPhase::leave);
        forget_drag();
        m_context = context;
    }
    m_x = x;
    m_y = y;
    const GdkAtom wanted = offered_target(context);
    if (wanted == GDK_NONE) {
        gdk_drag_status(context, GdkDragAction(0), time);
        return TRUE;
    }
    if (!m_requested) {
        m_requested = true;
        gtk_drag_get_data(widget, context, wanted, time);
    } else if (m_entered) {
        report(DragPhase::over);
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void DropTarget::on_leave(GtkWidget* widget, GdkDragContext*, guint)
{
    g_signal_stop_emission_by_name(widget, "drag-leave");
    if (!m_leave_source)
        m_leave_source = g_idle_add(member_callback<&DropTarget::on_left>(), this);
}

gboolean DropTarget::on_left()
{
    m_leave_source = 0;
    if (m_dropping)
        return G_SOURCE_REMOVE; // not a leave: a drop, waiting for its data
    if (m_entered)
        report(DragPhase::leave);
    forget_drag();
    return G_SOURCE_REMOVE;
}

gboolean DropTarget::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time)
{
    cancel_leave();
    m_context = context;
    m_x = x;
    m_y = y;
    m_dropping = true;
    m_drop_time = time;
    // The data is asked for again at the drop: the source may say something other than at the start.
    const GdkAtom wanted = offered_target(context);
    if (wanted == GDK_NONE) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        forget_drag();
        return TRUE;
    }
    gtk_drag_get_data(widget, context, wanted, time);
    return TRUE;
}

void DropTarget::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                         guint time)
{
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    if (context != m_context)
        return; // an answer for a drag that has ended
    std::string offered = selection_text(data);
    if (m_dropping) {
        if (!m_entered)
            report(DragPhase::enter, offered);
        report(DragPhase::drop, std::move(offered));
        gtk_drag_finish(context, TRUE, FALSE, time ? time : m_drop_time);
        forget_drag();
        return;
    }
    if (!m_entered) {
        m_entered = true;
        report(DragPhase::enter, std::move(offered));
    }
}

} // namespace hull::gtk
