#include "hull/serve/assets.hpp"

#include <algorithm>
#include <array>
#include <brotli/decode.h>
#include <memory>

namespace hull {

std::optional<Bytes> brotli_decode(std::span<const std::uint8_t> stream)
{
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder)
        return std::nullopt;

    // Start with room for the stored size and grow as needed; the page is about four times its
    // stored size, the font about the same.
    Bytes out;
    out.reserve(stream.size() * 4);
    std::array<std::uint8_t, 4096> chunk;
    const std::uint8_t* next_in = stream.data();
    std::size_t available_in = stream.size();
    for (;;) {
        std::uint8_t* next_out = chunk.data();
        std::size_t available_out = chunk.size();
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out.insert(out.end(), chunk.data(), next_out);
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (available_in != 0)
                return std::nullopt; // trailing garbage after the stream
            return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            continue;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: // the stream is cut short
        case BROTLI_DECODER_RESULT_ERROR:
        default:
            return std::nullopt;
        }
    }
}

std::optional<Bytes> lookup_asset(AssetTable table, std::string_view key)
{
    const auto it = std::lower_bound(
        table.begin(), table.end(), key, [](const EmbeddedAsset& asset, std::string_view k) { return asset.key < k; });
    if (it == table.end() || it->key != key)
        return std::nullopt;
    return brotli_decode(it->brotli);
}

} // namespace hull
