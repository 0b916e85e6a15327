// glob_match against a plain dynamic-programming matcher that follows every path a star can take. The
// input is the pattern, a zero byte, then the text. Both cut pattern and text into the same characters
// (utf8_character_length), so only the matching itself is compared.

#include "hull/base/glob.hpp"
#include "hull/base/text.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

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
                    reach[p][t + hull::utf8_character_length(text, t)] = true;
            } else if (t < n && c == '?') {
                reach[p + 1][t + hull::utf8_character_length(text, t)] = true;
            } else if (t < n) {
                const std::size_t length = hull::utf8_character_length(pattern, p);
                if (hull::utf8_character_length(text, t) == length &&
                    pattern.substr(p, length) == text.substr(t, length))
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
