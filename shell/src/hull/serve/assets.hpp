#pragma once

// The page files compressed into the executable, and their lookup.

#include "hull/base/bytes.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace hull {

// One embedded file: its key ("/index.html") and its bytes as one Brotli stream.
struct EmbeddedAsset {
    std::string_view key;
    std::span<const std::uint8_t> brotli;
};

// The table is sorted by key (the build tool writes it that way), so lookup is a binary search.
using AssetTable = std::span<const EmbeddedAsset>;

// Decodes the file stored under `key`, at every call: nothing is cached, so the process keeps only
// the compressed bytes. A missing key or a stream that does not decode gives nothing.
[[nodiscard]] std::optional<Bytes> lookup_asset(AssetTable table, std::string_view key);

// Decodes one Brotli stream; nothing when the stream is damaged or truncated.
[[nodiscard]] std::optional<Bytes> brotli_decode(std::span<const std::uint8_t> stream);

} // namespace hull
