#pragma once

// What the display tells a window of its place on the desktop (see placement.cpp).

#include <gtk/gtk.h>

namespace hull::gtk {

// Whether the display tells a window where it is. X11 does; a Wayland compositor does not.
[[nodiscard]] bool display_places_windows(GdkDisplay* display);

// The index, among the display's monitors, of the one the display says shows `window`; -1 while it
// names none (the window is not on screen yet).
[[nodiscard]] int monitor_showing(GtkWindow* window);

} // namespace hull::gtk
