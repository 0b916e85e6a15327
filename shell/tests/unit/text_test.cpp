/*
 * Checks the text helpers on raw bytes: UTF-8 repair and character lengths, percent decoding,
 * splitting, ASCII folding and hex output. Most tests are tables of inputs and exact results, with
 * the weight on edges such as cut-off sequences, empty text and bytes outside ASCII. The two UTF-8
 * tests belong together, since the length of an invalid piece has to match what utf8_lossy
 * replaces at once.
 */
#include "hull/base/text.hpp"

#include <cstdint>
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
        // PrintToString escapes unprintable bytes, which keeps the trace readable for broken
        // input.
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(hull::utf8_lossy(c.input), c.expected);
        // Text is valid exactly when the repair had nothing to change, so the table needs no
        // column for validity.
        EXPECT_EQ(hull::is_valid_utf8(c.input), c.input == c.expected);
    }
}

TEST(PercentDecode, DecodesEscapesAndLeavesBrokenOnesAlone)
{
    EXPECT_EQ(hull::percent_decode("a%20b%2fc"), "a b/c");
    EXPECT_EQ(hull::percent_decode("100%"), "100%");
    EXPECT_EQ(hull::percent_decode("%4"), "%4");
    // "g" is no hex digit, so "%g1" stays as it is, and decoding goes on to turn "%41" into "A".
    EXPECT_EQ(hull::percent_decode("%g1%41"), "%g1A");
    // The length is given explicitly because a plain "\0" literal would be read as empty text.
    EXPECT_EQ(hull::percent_decode("%00"), std::string(1, '\0'));
}

TEST(Split, KeepsEveryPieceSoTheTextCanBeJoinedBack)
{
    struct Case {
        std::string_view text;
        std::string_view separators;
        std::vector<std::string_view> pieces;
    };
    // Text with n separators gives n + 1 pieces: "/a/" has two and gives "", "a", "". Each
    // character of `separators` splits on its own, and with none the text stays whole.
    const std::vector<Case> cases{
        {"", "/", {""}},
        {"a", "/", {"a"}},
        {"a//b", "/", {"a", "", "b"}},
        {"/a/", "/", {"", "a", ""}},
        {"a/b\\c", "/\\", {"a", "b", "c"}},
        {"no separator here", "", {"no separator here"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(hull::split(c.text, c.separators), c.pieces);
    }
}

TEST(AsciiLower, FoldsOnlyTheAsciiLetters)
{
    // "@" and "[" are the neighbours of "A" and "Z", so a range that is off by one would show
    // here.
    EXPECT_EQ(hull::ascii_lower("DocType HTML-5_Z@[`"), "doctype html-5_z@[`");
    EXPECT_EQ(hull::ascii_lower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89"); // "ÉTÉ": the É stays
}

TEST(ToHex, WritesTwoDigitsPerByteInEitherCase)
{
    // 0x00 and 0x0f show that a leading zero digit is kept.
    const std::vector<std::uint8_t> bytes{0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(hull::to_hex(bytes), "000fa5ff");
    EXPECT_EQ(hull::to_hex(bytes, hull::HexCase::upper), "000FA5FF");
    EXPECT_EQ(hull::to_hex({}), "");
}

TEST(Utf8CharacterLength, TakesAValidSequenceOrTheWholeInvalidPieceUtf8LossyReplaces)
{
    struct Case {
        std::string_view text;
        std::vector<std::size_t> lengths; // of each character, in order
    };
    const std::vector<Case> cases{
        {"a\xE2\x82\xAC\xF0\x9F\x98\x80", {1, 3, 4}},
        {"\xE2\x82z", {2, 1}},       // a cut-off sequence is one character
        {"\xFF\xC0\xAF", {1, 1, 1}}, // bytes that start nothing, an overlong form
        {"\xED\xA0\x80", {1, 1, 1}}, // a surrogate
        {"\xF0\x9F\x98", {3}},       // cut off at the end of the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        std::vector<std::size_t> lengths;
        // Each length moves the position on, so a result of 0 would never end this loop.
        for (std::size_t pos = 0; pos < c.text.size(); pos += lengths.back())
            lengths.push_back(hull::utf8_character_length(c.text, pos));
        EXPECT_EQ(lengths, c.lengths);
    }
}

} // namespace
