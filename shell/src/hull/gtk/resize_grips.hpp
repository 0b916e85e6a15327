#pragma once

// Resize grips along the edges of a frameless window that the desktop gives no frame (see
// resize_grips.cpp).

#include <gtk/gtk.h>

namespace hull::gtk {

// Puts `content` into `window` under a thin band of grips along its four edges and corners: the
// pointer shows the resize cursor there, and a press starts the window manager's interactive resize
// instead of reaching `content`. The grips step aside while the window is maximised, fullscreen or
// tiled, since it cannot be resized then. They live as long as the window.
void add_resize_grips(GtkWindow* window, GtkWidget* content);

} // namespace hull::gtk
