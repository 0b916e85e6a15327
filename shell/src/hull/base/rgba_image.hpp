#pragma once

// Pixels as the shell holds an image: 8-bit red, green, blue and alpha per pixel, straight (not
// premultiplied) alpha, rows top to bottom with no padding between them.

#include "hull/base/bytes.hpp"
#include "hull/base/result.hpp"

#include <cstddef>
#include <cstdint>

namespace hull {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgba; // width * height * 4 bytes
};

// The most pixel bytes one image may take: 256 MiB, an 8192 × 8192 picture. A page has no business
// with more, and several such images already weigh on the process; the limit is what keeps a page
// from asking for more memory than it can get.
inline constexpr std::uint64_t max_image_bytes = std::uint64_t{256} << 20;

// The most bytes of an encoded image (a PNG file, a page's bytes) the shell reads: 64 MiB.
inline constexpr std::size_t max_encoded_image_bytes = std::size_t{64} << 20;

// Whether `width` × `height` pixels make an image the shell holds: both at least 1, and their pixel
// bytes within max_image_bytes. The product is taken in 64 bits, so no size overflows on the way.
// The error says why, without a prefix ("0 × 3 pixels: an image is at least 1 pixel wide and high").
[[nodiscard]] Status check_image_size(std::uint64_t width, std::uint64_t height);

// Whether `size` bytes of an encoded image are within max_encoded_image_bytes. The error is the one
// text for an encoded image that is too large, wherever its bytes come from, written to follow what
// held them: "holds more than the 67108864 bytes an encoded image may have".
[[nodiscard]] Status check_encoded_image_size(std::uint64_t size);

} // namespace hull
