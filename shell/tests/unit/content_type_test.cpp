/*
 * Checks the content type chosen for a path and a body: recognised content decides first, then the
 * extension in any letter case, and text/html is the fallback. An .svg path is the exception,
 * keeping its type even when the body looks like HTML.
 */
#include "hull/serve/content_type.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Passes the body as bytes with an explicit size, so NUL bytes inside it reach the function.
std::string_view type_of(std::string_view path, std::string_view body)
{
    return hull::content_type_for(path, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
}

TEST(ContentType, LooksAtTheContentFirstThenTheExtension)
{
    struct Case {
        std::string_view path;
        std::string body;
        std::string_view expected;
    };
    // The font bodies state their length of 12 because a bare literal would end at its first NUL,
    // leaving just the four signature letters.
    const std::vector<Case> cases{
        {"index.html", "<!DOCTYPE html><html>", "text/html"},
        {"page.txt", "  <!doctype HTML>", "text/html"}, // the content wins
        {"Rubik-Light.woff2", std::string("wOF2\0\1\0\0rest", 12), "application/font-woff"},
        {"font.bin", std::string("wOFF\0\1\0\0rest", 12), "application/font-woff"},
        {"image.svg", "<!DOCTYPE html>", "image/svg+xml"}, // .svg always by extension
        {"style.css", "body { color: red }", "text/css"},  // plain text: by extension
        {"app.js", "console.log(1)", "text/javascript"},
        {"data.json", "{}", "application/json"},
        {"picture.png", "\x89PNG\r\n\x1a\n....", "image/png"},
        {"noext", "plain words", "text/html"}, // unknown: text/html
        {"archive.xyz", "plain words", "text/html"},
        {"dir.d/file", "plain words", "text/html"}, // the dot is not in the name
        {"UPPER.CSS", "b{}", "text/css"},
        {"empty.css", "", "text/css"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(type_of(c.path, c.body), c.expected);
    }
}

} // namespace
