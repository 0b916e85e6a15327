// The image decoder that plugin:image|from_bytes and from_path use: GdkPixbuf's loaders behind the
// shell's size limits. Whatever the bytes, it either refuses them or gives back a picture within the
// limits whose pixel bytes match its size.

#include "hull/gtk/image_decode.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

// Under the address sanitizer a large allocation is expensive even when nothing touches it: its
// shadow is written when it is freed. GdkPixbuf's BMP loader asks, with g_try_realloc, for a header
// buffer of the size a header names, up to 4 GiB, before it has read a pixel; fuzzed headers name such
// sizes all the time. An allocation larger than any a loader makes with g_malloc, which cannot take a
// refusal, is refused instead, which the loaders see as the out-of-memory they already handle. The GIF
// loader asks g_malloc for a frame of the size its descriptor names, up to 2 GiB, whatever the size of
// the picture around it; the shell's process gets such an allocation from the system untouched, so a
// refusal below 2 GiB here would end runs that cannot end the shell. (libFuzzer's own malloc limit,
// -malloc_limit_mb, is raised to match in CMakeLists.txt.)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=2100"; }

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
