// RGBA rows to a GdkPixbuf, which takes them as they are: GdkPixbuf's alpha is straight as well.

#include "hull/gtk/rgba_pixbuf.hpp"

namespace hull::gtk {

GObjectPtr<GdkPixbuf> pixbuf_from_rgba(GBytes* pixels, std::uint32_t width, std::uint32_t height)
{
    // Made over the bytes' data rather than over the bytes themselves: a pixbuf made over bytes copies
    // all its pixels the first time anyone asks for them in writable form (gdk_pixbuf_get_pixels).
    return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_data(
        static_cast<const guchar*>(g_bytes_get_data(pixels, nullptr)),
        GDK_COLORSPACE_RGB,
        TRUE,
        8,
        static_cast<int>(width),
        static_cast<int>(height),
        static_cast<int>(width * 4),
        [](guchar*, gpointer held) { g_bytes_unref(static_cast<GBytes*>(held)); },
        g_bytes_ref(pixels)));
}

} // namespace hull::gtk
