// A Wayland compositor keeps where a window is to itself: GTK then counts every place from the corner
// of the window's own surface, and the only thing the compositor does say is which outputs the surface
// is shown on. The shell answers in those terms there (docs/commands.md, "Positions under Wayland").

#include "hull/gtk/placement.hpp"

#include <gdk/gdkwayland.h>

namespace hull::gtk {

bool display_places_windows(GdkDisplay* display) { return !GDK_IS_WAYLAND_DISPLAY(display); }

int monitor_showing(GtkWindow* window)
{
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (!surface)
        return -1;
    GdkDisplay* display = gdk_window_get_display(surface);
    GdkMonitor* shown_on = gdk_display_get_monitor_at_window(display, surface);
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        if (gdk_display_get_monitor(display, i) == shown_on)
            return i;
    }
    return -1;
}

} // namespace hull::gtk
