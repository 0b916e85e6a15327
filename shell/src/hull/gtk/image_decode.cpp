#include "hull/gtk/image_decode.hpp"

#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/signal.hpp"

#include <algorithm>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace hull::gtk {
namespace {

// The loader is fed in slices, so that an image whose header names a size too large is dropped
// before the rest of it is decoded.
constexpr std::size_t slice_bytes = 64 * 1024;

// A loader that is closed however its scope is left: GdkPixbuf wants every loader closed before it
// goes, also one that failed.
class Loader {
public:
    Loader()
        : m_loader(gdk_pixbuf_loader_new())
    {
        connect_member<&Loader::on_size_prepared>(m_loader.get(), "size-prepared", this);
        connect_member<&Loader::on_area_updated>(m_loader.get(), "area-updated", this);
    }
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    ~Loader()
    {
        if (!m_closed)
            (void)gdk_pixbuf_loader_close(m_loader.get(), nullptr);
    }

    [[nodiscard]] bool write(std::span<const std::uint8_t> bytes, GErrorHolder& error)
    {
        return gdk_pixbuf_loader_write(m_loader.get(), bytes.data(), bytes.size(), error.out()) != FALSE;
    }
    [[nodiscard]] bool close(GErrorHolder& error)
    {
        m_closed = true;
        return gdk_pixbuf_loader_close(m_loader.get(), error.out()) != FALSE;
    }
    [[nodiscard]] GdkPixbuf* pixbuf() const { return gdk_pixbuf_loader_get_pixbuf(m_loader.get()); }
    // Why the size the header named is refused, once it has been.
    [[nodiscard]] const std::optional<Error>& too_large() const { return m_too_large; }
    // Whether the decoded data reached every row of the picture. A loader may hand out the picture of
    // an image whose data ended early (or whose header promised more rows than it holds), with the
    // missing rows never written; such an image is refused rather than shown half made.
    [[nodiscard]] bool every_row_written() const
    {
        return std::find(m_rows_written.begin(), m_rows_written.end(), false) == m_rows_written.end();
    }

private:
    void on_size_prepared(GdkPixbufLoader*, gint width, gint height)
    {
        if (width < 0 || height < 0) {
            m_too_large = Error{"the image names a negative size"};
            return;
        }
        if (auto fits = check_image_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)); !fits)
            m_too_large = Error{fits.error()};
        else {
            // A signal handler: nothing may be thrown back through the library that called it.
            try {
                m_rows_written.assign(static_cast<std::size_t>(height), false);
            } catch (const std::bad_alloc&) {
                m_too_large = Error{"there was not enough memory to decode the image"};
            }
        }
    }

    void on_area_updated(GdkPixbufLoader*, gint, gint y, gint, gint height)
    {
        auto& rows = m_rows_written;
        const auto first = static_cast<std::size_t>(std::clamp<gint>(y, 0, static_cast<gint>(rows.size())));
        const auto end = static_cast<std::size_t>(std::clamp<gint>(y + height, 0, static_cast<gint>(rows.size())));
        std::fill(
            rows.begin() + static_cast<std::ptrdiff_t>(first), rows.begin() + static_cast<std::ptrdiff_t>(end), true);
    }

    GObjectPtr<GdkPixbufLoader> m_loader;
    std::optional<Error> m_too_large;
    std::vector<bool> m_rows_written;
    bool m_closed = false;
};

Error unreadable(const GErrorHolder& error)
{
    return Error{std::string("not an image that can be read: ") + error.message()};
}

// The pixbuf's pixels as straight RGBA rows without padding (GdkPixbuf's alpha is straight already).
Result<RgbaImage> to_rgba(const GdkPixbuf* pixbuf)
{
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        (channels != 3 && channels != 4) || width < 0 || height < 0 || rowstride < width * channels)
        return Error{"the image was decoded into a pixel layout the shell does not take"};
    HULL_CHECK(check_image_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)));

    RgbaImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    image.rgba.reserve(std::size_t{image.width} * image.height * 4);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        const guint8* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowstride);
        for (int x = 0; x < width; ++x) {
            const guint8* pixel = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
            image.rgba.insert(image.rgba.end(), pixel, pixel + 3);
            image.rgba.push_back(channels == 4 ? pixel[3] : 255);
        }
    }
    return image;
}

} // namespace

Result<RgbaImage> decode_image_with_pixbuf(std::span<const std::uint8_t> encoded)
{
    // The sections refuse such an image before it gets here; this guards every other caller.
    if (auto fits = check_encoded_image_size(encoded.size()); !fits)
        return Error{"the encoded image " + fits.error()};
    Loader loader;
    GErrorHolder error;
    for (std::size_t offset = 0; offset < encoded.size(); offset += slice_bytes) {
        const bool written =
            loader.write(encoded.subspan(offset, std::min(slice_bytes, encoded.size() - offset)), error);
        if (loader.too_large())
            return *loader.too_large();
        if (!written)
            return unreadable(error);
    }
    const bool closed = loader.close(error);
    if (loader.too_large())
        return *loader.too_large();
    if (!closed)
        return unreadable(error);
    const GdkPixbuf* pixbuf = loader.pixbuf();
    if (!pixbuf)
        return Error{"not an image that can be read: no picture in the data"};
    if (!loader.every_row_written())
        return Error{"not an image that can be read: its data ends before the last of the rows its header names"};
    return to_rgba(pixbuf);
}

} // namespace hull::gtk
