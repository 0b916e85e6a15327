#pragma once

// Straight-alpha RGBA pixels as a GdkPixbuf (see rgba_pixbuf.cpp).

#include "hull/gtk/gobject_ptr.hpp"

#include <cstdint>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace hull::gtk {

// A pixbuf showing `pixels`: `width` × `height` straight-alpha RGBA pixels, rows top to bottom without
// padding. The pixbuf keeps its own reference to `pixels`, so whoever made them decides whether they
// are copied (g_bytes_new) or borrowed (g_bytes_new_static).
[[nodiscard]] GObjectPtr<GdkPixbuf> pixbuf_from_rgba(GBytes* pixels, std::uint32_t width, std::uint32_t height);

} // namespace hull::gtk
