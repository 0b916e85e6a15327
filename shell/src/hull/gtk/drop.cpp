// Drags over the web view, taken by the shell. The handlers run before the web engine's own and end
// the signal there, so the engine never sees the drag: nothing dropped becomes a page load, and the
// page hears the drag only through the shell's events (see drop_events.hpp).
//
// GTK announces the end of every drag over a widget with "drag-leave", a drop included (it comes just
// before "drag-drop"), so "leave" is reported from an idle, once it is clear that no drop followed.

#include "hull/gtk/drop.hpp"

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
            gchar* name = gdk_atom_name(atom);
            const bool match = name && wanted == name;
            g_free(name);
            if (match)
                return atom;
        }
    }
    return GDK_NONE;
}

std::string selection_text(GtkSelectionData* data)
{
    if (gtk_selection_data_get_length(data) <= 0)
        return {};
    gchar* name = gdk_atom_name(gtk_selection_data_get_target(data));
    const bool uri_list = name && std::string_view(name) == "text/uri-list";
    g_free(name);
    if (!uri_list) {
        if (guchar* text = gtk_selection_data_get_text(data)) {
            std::string result(reinterpret_cast<const char*>(text));
            g_free(text);
            return result;
        }
    }
    return std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                       static_cast<std::size_t>(gtk_selection_data_get_length(data)));
}

} // namespace

DropTarget::DropTarget(GtkWidget* widget, std::function<void(const DragEvent&)> on_drag)
    : m_widget(widget)
    , m_on_drag(std::move(on_drag))
{
    g_signal_connect(widget, "drag-motion", G_CALLBACK(&DropTarget::on_motion), this);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(&DropTarget::on_leave), this);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(&DropTarget::on_drop), this);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(&DropTarget::on_data), this);
}

DropTarget::~DropTarget()
{
    if (m_leave_source)
        g_source_remove(m_leave_source);
    g_signal_handlers_disconnect_by_data(m_widget, this);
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

gboolean DropTarget::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self)
{
    auto* target = static_cast<DropTarget*>(self);
    if (target->m_leave_source) {
        // Back over the view before the idle ran: the same drag goes on.
        g_source_remove(target->m_leave_source);
        target->m_leave_source = 0;
    }
    if (context != target->m_context) {
        if (target->m_entered)
            target->report(DragPhase::leave);
        target->forget_drag();
        target->m_context = context;
    }
    target->m_x = x;
    target->m_y = y;
    const GdkAtom wanted = offered_target(context);
    if (wanted == GDK_NONE) {
        gdk_drag_status(context, GdkDragAction(0), time);
        return TRUE;
    }
    if (!target->m_requested) {
        target->m_requested = true;
        gtk_drag_get_data(widget, context, wanted, time);
    } else if (target->m_entered) {
        target->report(DragPhase::over);
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void DropTarget::on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer self)
{
    g_signal_stop_emission_by_name(widget, "drag-leave");
    auto* target = static_cast<DropTarget*>(self);
    if (!target->m_leave_source)
        target->m_leave_source = g_idle_add(&DropTarget::on_left, self);
}

gboolean DropTarget::on_left(gpointer self)
{
    auto* target = static_cast<DropTarget*>(self);
    target->m_leave_source = 0;
    if (target->m_dropping)
        return G_SOURCE_REMOVE; // not a leave: a drop, waiting for its data
    if (target->m_entered)
        target->report(DragPhase::leave);
    target->forget_drag();
    return G_SOURCE_REMOVE;
}

gboolean DropTarget::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self)
{
    auto* target = static_cast<DropTarget*>(self);
    if (target->m_leave_source) {
        g_source_remove(target->m_leave_source);
        target->m_leave_source = 0;
    }
    target->m_context = context;
    target->m_x = x;
    target->m_y = y;
    target->m_dropping = true;
    target->m_drop_time = time;
    // The data is asked for again at the drop: the source may say something other than at the start.
    const GdkAtom wanted = offered_target(context);
    if (wanted == GDK_NONE) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        target->forget_drag();
        return TRUE;
    }
    gtk_drag_get_data(widget, context, wanted, time);
    return TRUE;
}

void DropTarget::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                         guint time, gpointer self)
{
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    auto* target = static_cast<DropTarget*>(self);
    if (context != target->m_context)
        return; // an answer for a drag that has ended
    std::string offered = selection_text(data);
    if (target->m_dropping) {
        if (!target->m_entered)
            target->report(DragPhase::enter, offered);
        target->report(DragPhase::drop, std::move(offered));
        gtk_drag_finish(context, TRUE, FALSE, time ? time : target->m_drop_time);
        target->forget_drag();
        return;
    }
    if (!target->m_entered) {
        target->m_entered = true;
        target->report(DragPhase::enter, std::move(offered));
    }
}

} // namespace hull::gtk
