#include "hull/base/glob.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(GlobMatch, MatchesTheWholeTextWithStarsAcrossSlashes)
{
    struct Case {
        std::string_view pattern;
        std::string_view text;
        bool matches;
    };
    const std::vector<Case> cases{
        // Labels: a pattern without wildcards is the label itself, case and all.
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main2", false},
        {"main", "mai", false},
        {"main", "", false},
        {"", "", true},
        {"", "main", false},
        // The opener's address patterns: `*` runs over "/" and the rest of the address.
        {"https://*", "https://example.com/a/b?c=d#e", true},
        {"https://*", "https://", true},
        {"https://*", "http://example.com", false},
        {"https://*", "HTTPS://example.com", false},
        {"https://*", " https://example.com", false},
        {"https://*", "javascript:alert(1)//https://", false},
        {"http://*", "https://example.com", false},
        {"mailto:*", "mailto:someone@example.com", true},
        {"tel:*", "tel:+123", true},
        {"tel:*", "tel", false},
        {"file://*", "file:///etc/passwd", true},
        // Stars in the middle, several stars, and backtracking.
        {"a*b*c", "abc", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyyca", false},
        {"a*b", "abab", true},
        {"*.example.com/*", "https://www.example.com/page", true},
        {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
        {"**", "", true},
        {"*", "anything/at/all", true},
        // `?` is one character, a multi-byte one included; other glob syntax is literal.
        {"ma?n", "main", true},
        {"ma?n", "man", false},
        {"caf?", "caf\xC3\xA9", true},
        {"caf?", "cafe\xCC\x81", false},
        {"[ab]", "a", false},
        {"[ab]", "[ab]", true},
        {"a\\*", "a\\xyz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + std::string(c.text));
        EXPECT_EQ(hull::glob_match(c.pattern, c.text), c.matches);
    }
}

TEST(GlobMatch, StaysQuickOnPathologicalPatterns)
{
    // A naive recursive matcher takes exponential time here; this one is linear in each star.
    const std::string text(20000, 'a');
    const std::string pattern = std::string(50, '*') + "b";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(hull::glob_match("a*" + pattern, text));
    EXPECT_TRUE(hull::glob_match(std::string(100, '*'), text));
}

} // namespace
