// Resize grips inside the edges of a frameless window, for a desktop that does not composite: there,
// GTK's own client-side frame could draw no shadow and would show as a solid border around the page
// instead, so the grips take the outermost pixels of the page. Each grip is an event box above the web
// view with a window of its own, so the X server shows its cursor and its presses never reach the page.

#include "hull/gtk/resize_grips.hpp"

#include "hull/gtk/gobject_ptr.hpp"

#include <array>

namespace hull::gtk {
namespace {

// How far the grips reach into the page. The page's title-bar buttons start 4 pixels below the top and
// 8 pixels left of the right edge, so a 4-pixel band never covers one; along the top, the band wins over
// the title bar, as a framed window's resize edge lies above its title bar, and the bar keeps the other
// 28 of its 32 rows for moving and double presses. A corner reaches 16 pixels along both of its edges.
constexpr int band = 4;
constexpr int corner_reach = 16;

struct Grip {
    GdkWindowEdge edge;
    const char* cursor; // the CSS name of the cursor shown over the grip
    GtkAlign halign;
    GtkAlign valign;
    int width;  // -1: the whole width of the window
    int height; // -1: the whole height of the window
};

// The edges first and the corners after them, so that the corners lie on top where they meet. A
// corner is two strips, one along each of its edges, so that it covers no more of the page than the
// edges do.
constexpr std::array grips{
    Grip{GDK_WINDOW_EDGE_NORTH, "n-resize", GTK_ALIGN_FILL, GTK_ALIGN_START, -1, band},
    Grip{GDK_WINDOW_EDGE_SOUTH, "s-resize", GTK_ALIGN_FILL, GTK_ALIGN_END, -1, band},
    Grip{GDK_WINDOW_EDGE_WEST, "w-resize", GTK_ALIGN_START, GTK_ALIGN_FILL, band, -1},
    Grip{GDK_WINDOW_EDGE_EAST, "e-resize", GTK_ALIGN_END, GTK_ALIGN_FILL, band, -1},
    Grip{GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize", GTK_ALIGN_START, GTK_ALIGN_START, corner_reach, band},
    Grip{GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize", GTK_ALIGN_START, GTK_ALIGN_START, band, corner_reach},
    Grip{GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize", GTK_ALIGN_END, GTK_ALIGN_START, corner_reach, band},
    Grip{GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize", GTK_ALIGN_END, GTK_ALIGN_START, band, corner_reach},
    Grip{GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize", GTK_ALIGN_START, GTK_ALIGN_END, corner_reach, band},
    Grip{GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize", GTK_ALIGN_START, GTK_ALIGN_END, band, corner_reach},
    Grip{GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize", GTK_ALIGN_END, GTK_ALIGN_END, corner_reach, band},
    Grip{GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize", GTK_ALIGN_END, GTK_ALIGN_END, band, corner_reach},
};

constexpr GdkWindowState unresizable_states =
    GdkWindowState(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED);

const Grip& grip_of(GtkWidget* box) { return *static_cast<const Grip*>(g_object_get_data(G_OBJECT(box), "hull-grip")); }

void on_realize(GtkWidget* box, gpointer)
{
    GdkWindow* window = gtk_widget_get_window(box);
    const GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(gdk_window_get_display(window), grip_of(box).cursor));
    gdk_window_set_cursor(window, cursor.get()); // no cursor of that name: the parent's stays
}

// The press goes to the window manager with its own button, position and time: Wayland and some X11
// managers refuse a resize that does not name the press that began it.
gboolean on_press(GtkWidget* box, GdkEventButton* event, gpointer)
{
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY)
        return TRUE; // neither a double press nor another button falls through to the page
    gtk_window_begin_resize_drag(GTK_WINDOW(gtk_widget_get_toplevel(box)),
                                 grip_of(box).edge,
                                 static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root),
                                 static_cast<gint>(event->y_root),
                                 event->time);
    return TRUE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer overlay)
{
    const bool resizable_now = !(event->new_window_state & unresizable_states);
    const GListPtr children(gtk_container_get_children(GTK_CONTAINER(overlay)));
    for (GList* child = children.get(); child; child = child->next) {
        if (g_object_get_data(G_OBJECT(child->data), "hull-grip"))
            gtk_widget_set_visible(GTK_WIDGET(child->data), resizable_now);
    }
    return FALSE;
}

} // namespace

void add_resize_grips(GtkWindow* window, GtkWidget* content)
{
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), content);
    for (const Grip& grip : grips) {
        GtkWidget* box = gtk_event_box_new();
        g_object_set_data(G_OBJECT(box), "hull-grip", const_cast<Grip*>(&grip));
        gtk_widget_set_halign(box, grip.halign);
        gtk_widget_set_valign(box, grip.valign);
        gtk_widget_set_size_request(box, grip.width, grip.height);
        gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(box, "realize", G_CALLBACK(on_realize), nullptr);
        g_signal_connect(box, "button-press-event", G_CALLBACK(on_press), nullptr);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), box);
    }
    gtk_container_add(GTK_CONTAINER(window), overlay);
    g_signal_connect_object(window, "window-state-event", G_CALLBACK(on_window_state), overlay, GConnectFlags(0));
}

} // namespace hull::gtk
