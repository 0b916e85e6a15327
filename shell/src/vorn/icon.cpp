#include "vorn/icon.hpp"

#include <brotli/decode.h>
#include <vector>

namespace vorn {
namespace {

std::vector<std::uint8_t> unpack(const PackedIcon& packed)
{
    std::vector<std::uint8_t> rgba(std::size_t{packed.width} * packed.height * 4);
    std::size_t size = rgba.size();
    if (BrotliDecoderDecompress(packed.rgba_brotli.size(), packed.rgba_brotli.data(), &size, rgba.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        size != rgba.size())
        return {};
    return rgba;
}

} // namespace

hull::Icon window_icon()
{
    static const std::vector<std::uint8_t> rgba = unpack(vorn_default_icon);
    if (rgba.empty())
        return {};
    return {.width = vorn_default_icon.width, .height = vorn_default_icon.height, .rgba = rgba};
}

} // namespace vorn
