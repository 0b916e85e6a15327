// The image decoder that plugin:image|from_bytes and from_path use: GdkPixbuf's loaders behind the
// shell's size limits. Whatever the bytes, it either refuses them or gives back a picture within the
// limits whose pixel bytes match its size.

#include "hull/gtk/image_decode.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto decoded = hull::gtk::decode_image_with_pixbuf(std::span(data, size));
    if (!decoded)
        return 0;
    const hull::RgbaImage& image = decoded.value();
    if (!hull::check_image_size(image.width, image.height) ||
        image.rgba.size() != std::uint64_t{image.width} * image.height * 4)
        std::abort();
    return 0;
}
