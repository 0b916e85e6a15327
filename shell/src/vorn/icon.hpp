#pragma once

#include "hull/config.hpp"

#include <cstdint>
#include <span>

namespace vorn {

// The window icon as the executable carries it: straight RGBA, rows top to bottom, packed as one
// Brotli stream. The pixels are mostly flat colour, so 256 KiB of them pack into about 2 KiB.
struct PackedIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba_brotli;
};

// The window icon's pixels, unpacked on the first call and kept for the program's life, since every
// window's icon borrows them. A stream that does not unpack to exactly width x height pixels leaves
// the windows without an icon rather than with a wrong one.
[[nodiscard]] hull::Icon window_icon();

} // namespace vorn

// Generated at build time from icons/icon.png.
extern const vorn::PackedIcon vorn_default_icon;
