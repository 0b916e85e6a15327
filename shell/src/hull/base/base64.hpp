#pragma once

// Standard base64 with "=" padding, as byte items cross the web view's script messages, which carry
// text but not the engine's byte arrays.

#include "hull/base/bytes.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hull {

// The bytes `text` encodes; nothing when `text` is not exactly what an encoder writes.
[[nodiscard]] std::optional<Bytes> base64_decode(std::string_view text);
[[nodiscard]] std::string base64_encode(std::span<const std::uint8_t> bytes);

} // namespace hull
