// glob_match against a plain dynamic-programming matcher that follows every path a star can take. The
// input is the pattern, a zero byte, then the text.

#include "hull/base/glob.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// The same notion of one character as the matcher's: the length its lead byte announces, or one byte
// when the sequence is broken. Pattern and text are both cut into such characters.
std::size_t character_length(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<std::uint8_t>(text[pos]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    if (pos + length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<std::uint8_t>(text[pos + i]) & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

bool reference_match(std::string_view pattern, std::string_view text)
{
    const std::size_t m = pattern.size(), n = text.size();
    std::vector<std::vector<bool>> reach(m + 1, std::vector<bool>(n + 1, false));
    reach[0][0] = true;
    for (std::size_t t = 0; t <= n; ++t) {
        for (std::size_t p = 0; p <= m; ++p) {
            if (!reach[p][t] || p == m)
                continue;
            const char c = pattern[p];
            if (c == '*') {
                reach[p + 1][t] = true; // the star takes nothing more
                if (t < n)
                    reach[p][t + character_length(text, t)] = true;
            } else if (t < n && c == '?') {
                reach[p + 1][t + character_length(text, t)] = true;
            } else if (t < n) {
                const std::size_t length = character_length(pattern, p);
                if (character_length(text, t) == length && pattern.substr(p, length) == text.substr(t, length))
                    reach[p + length][t + length] = true;
            }
        }
    }
    return reach[m][n];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    if (split == std::string_view::npos)
        return 0;
    const std::string_view pattern = input.substr(0, split);
    const std::string_view text = input.substr(split + 1);
    if (pattern.size() > 64 || text.size() > 512)
        return 0;
    if (hull::glob_match(pattern, text) != reference_match(pattern, text))
        std::abort();
    return 0;
}
