#include "hull/base/glob.hpp"

#include "hull/base/text.hpp"

namespace hull {
namespace {

// Length of the character at `text_pos` when it is the same character, byte for byte, as the one at
// `pattern_pos`; zero when they differ or the pattern has ended.
std::size_t same_character(std::string_view pattern, std::size_t pattern_pos, std::string_view text,
                           std::size_t text_pos)
{
    if (pattern_pos >= pattern.size())
        return 0;
    const std::size_t length = utf8_character_length(pattern, pattern_pos);
    if (utf8_character_length(text, text_pos) != length)
        return 0;
    return pattern.compare(pattern_pos, length, text, text_pos, length) == 0 ? length : 0;
}

} // namespace

bool glob_match(std::string_view pattern, std::string_view text)
{
    // The classic single-backtrack matcher: on a mismatch, retry from the last `*` with it swallowing
    // one more character. Stars never need deeper backtracking, because a later star can absorb
    // anything an earlier one would have; the cost stays within pattern size times text size and the
    // stack stays flat whatever the input. Every step, literal ones included, moves by whole
    // characters, so the text is always cut at the same places; were literals compared byte by byte,
    // malformed text could be cut mid-sequence and the single backtrack would miss matches.
    std::size_t p = 0, t = 0;
    std::size_t star_p = std::string_view::npos, star_t = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star_p = p++;
            star_t = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += utf8_character_length(text, t);
        } else if (const std::size_t length = same_character(pattern, p, text, t)) {
            p += length;
            t += length;
        } else if (star_p != std::string_view::npos) {
            p = star_p + 1;
            star_t += utf8_character_length(text, star_t);
            t = star_t;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace hull
