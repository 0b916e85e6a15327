/*
 * Converts between bytes and base64 text, gathering the 24 bits of four characters or three bytes
 * in one 32-bit group. Decoding is strict: it gives nothing for a length that is not a multiple of
 * four, a character outside the alphabet or leftover bits that are set. Both directions go by the
 * same alphabet and keep no state between calls.
 */
#include "hull/base/base64.hpp"

#include <array>
#include <cstdint>

namespace hull {

constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::optional<Bytes> base64_decode(std::string_view text)
{
    // A table, not a search of the alphabet: byte items run to many megabytes.
    static const std::array<std::int8_t, 256> sextets = [] {
        std::array<std::int8_t, 256> table{};
        // -1 marks every byte outside the alphabet, "=" included.
        table.fill(-1);
        for (std::size_t i = 0; i < base64_alphabet.size(); ++i)
            table[static_cast<unsigned char>(base64_alphabet[i])] = static_cast<std::int8_t>(i);
        return table;
    }();
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

    Bytes out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    // Only the one or two "=" at the very end are left out here, so any earlier one reads as -1:
    // "====" fails at its first character.
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const std::int8_t sextet = sextets[static_cast<unsigned char>(text[i])];
        if (sextet < 0)
            return std::nullopt;
        group = (group << 6) | static_cast<std::uint32_t>(sextet);
        if (i % 4 == 3) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    // The last group: two characters carry one byte, three carry two; the bits below them must be
    // zero, or the text is not what an encoder writes.
    if (padding == 2) {
        // Two characters leave 12 bits, 8 of data and 4 spare. "QQ==" gives 16 * 64 + 16 = 1040,
        // whose low four bits are zero, and 1040 >> 4 is 65; "QR==" gives 1041 and is refused.
        if ((group & 0xF) != 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (padding == 1) {
        // Three characters leave 18 bits: two bytes and 2 spare bits.
        if ((group & 0x3) != 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(group >> 10));
        out.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(base64_alphabet[group >> 18]);
        out.push_back(base64_alphabet[(group >> 12) & 63]);
        out.push_back(base64_alphabet[(group >> 6) & 63]);
        out.push_back(base64_alphabet[group & 63]);
    }
    // Zero to two bytes remain. The empty low bits of the group supply the zeros the decoder
    // insists on: a lone 65 becomes "QQ==".
    if (i + 1 == bytes.size()) {
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        out.push_back(base64_alphabet[group >> 18]);
        out.push_back(base64_alphabet[(group >> 12) & 63]);
        out.append("==");
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out.push_back(base64_alphabet[group >> 18]);
        out.push_back(base64_alphabet[(group >> 12) & 63]);
        out.push_back(base64_alphabet[(group >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

} // namespace hull
