#pragma once

// Byte-level text helpers: the one place for splitting, ASCII case folding, hexadecimal and the
// UTF-8 and percent-escape rules the rest of the shell shares.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

// The pieces of `text` between any of the bytes in `separators`, empty pieces included, so that
// joining them with the separators gives `text` back: "a//b" is "a", "", "b"; "" is one empty piece.
[[nodiscard]] std::vector<std::string_view> split(std::string_view text, std::string_view separators);

// `text` with the ASCII letters A to Z made lower case and every other byte as it is. Unlike
// std::tolower, the C library's locale (which the toolkit sets from the environment) plays no part.
[[nodiscard]] std::string ascii_lower(std::string_view text);

enum class HexCase { lower, upper };

// The bytes as hexadecimal text, two digits each.
[[nodiscard]] std::string to_hex(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::lower);

// The length of the character that starts at `pos`: its valid UTF-8 sequence, or, when the bytes
// there are not one, the maximal invalid subpart (at least one byte) that utf8_lossy replaces with
// one U+FFFD. `pos` lies inside `text`.
[[nodiscard]] std::size_t utf8_character_length(std::string_view text, std::size_t pos);

// Replaces every byte sequence that is not valid UTF-8 with U+FFFD, one replacement per maximal
// invalid subpart (the WHATWG and Unicode recommendation), so valid text passes unchanged.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// Whether `bytes` is valid UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// The value of one hexadecimal digit, or -1 when `c` is not one.
[[nodiscard]] int hex_digit_value(char c);

// Decodes %XX escapes into bytes. A '%' not followed by two hex digits stays as it is.
[[nodiscard]] std::string percent_decode(std::string_view text);

// Decodes %XX escapes into bytes; nothing when a '%' is not followed by two hex digits.
[[nodiscard]] std::optional<std::string> percent_decode_exact(std::string_view text);

} // namespace hull
