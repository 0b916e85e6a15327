#include "hull/base/text.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpartOnce)
{
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    const std::vector<Case> cases{
        {"plain", "plain"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},         // a valid three-byte character
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // a valid four-byte character
        {"a\xFFz", "a\xEF\xBF\xBDz"},             // a byte that never starts a character
        {"\xE2\x82", "\xEF\xBF\xBD"},             // a cut-off sequence is one replacement
        {"\xE2\x82z", "\xEF\xBF\xBDz"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong forms are two bad bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
        {"plain ascii, longer than a word\xE2\x82\xAC and more",
         "plain ascii, longer than a word\xE2\x82\xAC and more"},
        {"eight by\xFFtes and then some more", "eight by\xEF\xBF\xBDtes and then some more"},
        {"sixteen bytes ok\xE2\x82", "sixteen bytes ok\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // above U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(hull::utf8_lossy(c.input), c.expected);
        EXPECT_EQ(hull::is_valid_utf8(c.input), c.input == c.expected);
    }
}

TEST(PercentDecode, DecodesEscapesAndLeavesBrokenOnesAlone)
{
    EXPECT_EQ(hull::percent_decode("a%20b%2fc"), "a b/c");
    EXPECT_EQ(hull::percent_decode("100%"), "100%");
    EXPECT_EQ(hull::percent_decode("%4"), "%4");
    EXPECT_EQ(hull::percent_decode("%g1%41"), "%g1A");
    EXPECT_EQ(hull::percent_decode("%00"), std::string(1, '\0'));
}

} // namespace
