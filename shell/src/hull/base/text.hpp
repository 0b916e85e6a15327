#pragma once

// Byte-level text helpers shared by the request handler and the bridge.

#include <string>
#include <string_view>

namespace hull {

// Replaces every byte sequence that is not valid UTF-8 with U+FFFD, one replacement per maximal
// invalid subpart (the WHATWG and Unicode recommendation), so valid text passes unchanged.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// Whether `bytes` is valid UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// The value of one hexadecimal digit, or -1 when `c` is not one.
[[nodiscard]] int hex_digit_value(char c);

// Decodes %XX escapes into bytes. A '%' not followed by two hex digits stays as it is.
[[nodiscard]] std::string percent_decode(std::string_view text);

} // namespace hull
