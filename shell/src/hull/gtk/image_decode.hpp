#pragma once

// Decoding an encoded image with GdkPixbuf, for Backend::decode_image. It needs no display, so the
// fuzzer and the unit tests use it directly.

#include "hull/base/rgba_image.hpp"

#include <cstdint>
#include <span>

namespace hull::gtk {

// The first picture of `encoded` (PNG, JPEG, ICO, GIF, BMP and the other formats GdkPixbuf has a
// loader for) as straight RGBA rows; an error for data no loader reads, for a truncated or damaged
// image, and for an image larger than check_image_size allows (refused as soon as its header names
// the size, before its pixels are decoded).
[[nodiscard]] Result<RgbaImage> decode_image_with_pixbuf(std::span<const std::uint8_t> encoded);

} // namespace hull::gtk
