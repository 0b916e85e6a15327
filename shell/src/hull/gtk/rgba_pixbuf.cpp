// RGBA rows to a GdkPixbuf, which takes them as they are: GdkPixbuf's alpha is straight as well.

#include "hull/gtk/rgba_pixbuf.hpp"

namespace hull::gtk {

GObjectPtr<GdkPixbuf> pixbuf_from_rgba(GBytes* pixels, std::uint32_t width, std::uint32_t height)
{
    return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(pixels,
                                                           GDK_COLORSPACE_RGB,
                                                           TRUE,
                                                           8,
                                                           static_cast<int>(width),
                                                           static_cast<int>(height),
                                                           static_cast<int>(width * 4)));
}

} // namespace hull::gtk
