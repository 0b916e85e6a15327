/*
 * Works on raw bytes, holding the shell's rules for UTF-8, hexadecimal, percent escapes and
 * splitting. One function measures the sequence at a position, and the sign of its result tells
 * valid from invalid; the lossy conversion, the validity check and the character length all rest
 * on it. Both percent decoders likewise share one loop and differ only in what a broken escape
 * does.
 */
#include "hull/base/text.hpp"

#include <cstdint>
#include <cstring>

namespace hull {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at `pos`, or, when it is invalid, the negative length of
// its maximal invalid subpart (at least one byte).
int utf8_sequence_length(std::string_view s, std::size_t pos)
{
    // Plain char may be signed; without the cast a byte such as 0xE2 could compare as negative and
    // pass for ASCII.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80)
        return 1;

    int length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return -1;
    }

    for (int i = 1; i < length; ++i) {
        const std::size_t at = pos + static_cast<std::size_t>(i);
        if (at >= s.size())
            return -i;
        const std::uint8_t b = byte(at);
        // Only the second byte has a narrowed range. For E2 82 41 the lead asks for three bytes,
        // 82 fits and 41 does not, so the result is -2 and a caller that steps by it goes on at
        // 41, which is a character of its own.
        const bool fits = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits)
            return -i;
    }
    return length;
}

enum class BrokenEscape { keep, refuse };

// Decodes %XX escapes; a '%' without two hex digits after it stays as it is or makes the whole text
// undecodable, as `broken` says.
std::optional<std::string> decode_escapes(std::string_view text, BrokenEscape broken)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Both digits must lie inside the text, so a '%' among the last two bytes is never an
            // escape. "%2F" gives 2 * 16 + 15 = 47, the byte '/'.
            const int hi = i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
            const int lo = hi >= 0 ? hex_digit_value(text[i + 2]) : -1;
            if (lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // The loop's own step covers the third byte. Decoded bytes are not looked at
                // again, so "%2541" gives "%41".
                i += 2;
                continue;
            }
            if (broken == BrokenEscape::refuse)
                return std::nullopt;
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

std::vector<std::string_view> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of(separators, start);
        // The pieces are views into `text` and are good only as long as its bytes are. A separator
        // at the very end leaves `start` equal to the size, which substr accepts, so "a/" ends
        // with an empty piece.
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string to_hex(std::span<const std::uint8_t> bytes, HexCase letters)
{
    const std::string_view digits = letters == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

std::size_t utf8_character_length(std::string_view text, std::size_t pos)
{
    const int length = utf8_sequence_length(text, pos);
    return static_cast<std::size_t>(length < 0 ? -length : length);
}

std::string utf8_lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const int length = utf8_sequence_length(bytes, pos);
        if (length > 0) {
            out.append(bytes.substr(pos, static_cast<std::size_t>(length)));
            pos += static_cast<std::size_t>(length);
        } else {
            out.append(replacement_character);
            pos += static_cast<std::size_t>(-length);
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A page is mostly ASCII: skip it eight bytes at a time, since this runs on every request.
        std::uint64_t word;
        while (pos + sizeof word <= bytes.size()) {
            std::memcpy(&word, bytes.data() + pos, sizeof word);
            // The mask tests the top bit of all eight bytes at once, so byte order does not
            // matter. One non-ASCII byte stops the skip, and the outer loop then measures one
            // character before trying whole words again; a tail shorter than eight bytes also goes
            // character by character.
            if (word & 0x8080808080808080ULL)
                break;
            pos += sizeof word;
        }
        if (pos >= bytes.size())
            break;
        const int length = utf8_sequence_length(bytes, pos);
        if (length < 0)
            return false;
        pos += static_cast<std::size_t>(length);
    }
    return true;
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// With BrokenEscape::keep the decoder has no path that returns nothing, so the dereference always
// finds a value.
std::string percent_decode(std::string_view text) { return *decode_escapes(text, BrokenEscape::keep); }

std::optional<std::string> percent_decode_exact(std::string_view text)
{
    return decode_escapes(text, BrokenEscape::refuse);
}

} // namespace hull
