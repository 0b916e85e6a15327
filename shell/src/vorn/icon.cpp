/*
 * Unpacks the embedded icon once and checks its length before lending it.
 */
#include "vorn/icon.hpp"

#include "hull/serve/assets.hpp"

namespace vorn {

hull::Icon window_icon()
{
    static const hull::Bytes rgba = hull::brotli_decode(vorn_default_icon.rgba_brotli).value_or(hull::Bytes{});
    // The first factor is widened so that the product is not computed in 32 bits.
    if (rgba.size() != std::size_t{vorn_default_icon.width} * vorn_default_icon.height * 4)
        return {};
    return {.width = vorn_default_icon.width, .height = vorn_default_icon.height, .rgba = rgba};
}

} // namespace vorn
