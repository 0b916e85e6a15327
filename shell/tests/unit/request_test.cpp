/*
 * Follows an address through the serving of embedded files: resolve_request_path turns it into a
 * decoded path, asset_key_for gives a path the form of the table's keys, and serve_request answers
 * with the unpacked asset. An address that matches nothing gets the index page with status 200;
 * the 500 answer is left for a table without that page. The tables hold Brotli streams, which the
 * tests make with compressed(). The two path functions are also tested alone near the end, where a
 * wrong step shows more directly than in a served body.
 */
#include "hull/serve/assets.hpp"
#include "hull/serve/request.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr std::string_view origin = "hull://localhost";
constexpr std::string_view page = "<!DOCTYPE html><html><body>page</body></html>";
// The length 8 is given because the literal contains zero bytes; without it the string would end
// after "wOF2".
const std::string font = std::string("wOF2\x00\x01\x00\x00", 8) + "font bytes";

std::vector<std::uint8_t> compressed(std::string_view data)
{
    // The library call gives an upper bound for the output, and 64 bytes are added on top. The
    // encoder takes size as the room available and sets it to the bytes written, so the resize
    // below cuts off the unused tail, which would otherwise follow the stream as stray zeros.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 64);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5,
                                      22,
                                      BROTLI_MODE_GENERIC,
                                      data.size(),
                                      reinterpret_cast<const std::uint8_t*>(data.data()),
                                      &size,
                                      out.data()));
    out.resize(size);
    return out;
}

// A small table shaped like the real one, plus a nested page, a style sheet and a damaged stream.
struct Fixture {
    std::vector<std::uint8_t> font_stream = compressed(font);
    std::vector<std::uint8_t> page_stream = compressed(page);
    std::vector<std::uint8_t> docs_stream = compressed("<!doctype html>docs");
    std::vector<std::uint8_t> css_stream = compressed("body{}");
    std::vector<std::uint8_t> svg_stream = compressed("<svg xmlns='http://www.w3.org/2000/svg'/>");
    std::vector<std::uint8_t> broken_stream{0x1b, 0xff, 0xff, 0x00};
    // Members are initialised in the order they are declared, so the streams must stay above this
    // list, which is built from them. The keys stand in byte order, capitals before small letters.
    std::vector<hull::EmbeddedAsset> assets{
        {"/Rubik-Light.woff2", font_stream},
        {"/broken.html", broken_stream},
        {"/docs/index.html", docs_stream},
        {"/icon.svg", svg_stream},
        {"/index.html", page_stream},
        {"/style.css", css_stream},
    };
    hull::AssetTable table() const { return assets; }
};

std::string body_of(const hull::Response& response) { return std::string(response.body.begin(), response.body.end()); }

// Returns the value of the first header whose name matches exactly, case included. The marker for
// a missing header keeps it apart from one that is present but empty.
std::string header(const hull::Response& response, std::string_view name)
{
    for (const auto& [key, value] : response.headers) {
        if (key == name)
            return value;
    }
    return "(absent)";
}

TEST(ServeRequest, ResolvesAddressesToFilesAsThePageOriginDoes)
{
    struct Case {
        std::string_view address;
        std::string expected_body;
        std::string_view expected_type;
    };
    // The docs page has a body of its own, so a hit on it can be told from the fallback to
    // /index.html, which also answers 200. For "//docs/./index.html" one leading slash goes first,
    // then the empty and "." components, which gives the key /docs/index.html. "%52" decodes to R
    // and so finds the font. The fallback's type is not the same for all misses: missing.css gets
    // the page as text/html, a.svg gets it as image/svg+xml.
    const std::vector<Case> cases{
        {"hull://localhost/", std::string(page), "text/html"},
        {"hull://localhost", std::string(page), "text/html"},
        {"hull://localhost/index.html", std::string(page), "text/html"},
        {"hull://localhost/index.html/", std::string(page), "text/html"},
        {"hull://localhost/index", std::string(page), "text/html"},
        {"hull://localhost/Rubik-Light.woff2", font, "application/font-woff"},
        {"hull://localhost/Rubik-Light.woff2?v=2#top", font, "application/font-woff"},
        {"hull://localhost/%52ubik-Light.woff2", font, "application/font-woff"},
        {"hull://localhost/rubik-light.woff2", std::string(page), "text/html"}, // keys keep their case
        {"hull://localhost/missing.css", std::string(page), "text/html"},
        {"hull://localhost/style.css", "body{}", "text/css"},
        {"hull://localhost/docs", "<!doctype html>docs", "text/html"},
        {"hull://localhost//docs/./index.html", "<!doctype html>docs", "text/html"},
        {"hull://localhost/docs\\index.html", "<!doctype html>docs", "text/html"},
        {"hull://localhost/docs/../index.html", std::string(page), "text/html"}, // ".." is kept, so no match
        {"hull://localhost/icon.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
        {"hull://localhost/broken.html", std::string(page), "text/html"}, // a damaged stream counts as missing
        {"hull://localhost/%FF%FE", std::string(page), "text/html"},
        {"hull://localhost/a.svg", std::string(page), "image/svg+xml"}, // fallback typed by the asked path
    };
    const Fixture fixture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const hull::Response response = hull::serve_request(fixture.table(), origin, c.address);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(body_of(response), c.expected_body);
        EXPECT_EQ(header(response, "Content-Type"), c.expected_type);
    }
}

TEST(ServeRequest, SendsExactlyTheOriginAndTypeHeaders)
{
    const Fixture fixture;
    const hull::Response response = hull::serve_request(fixture.table(), origin, "hull://localhost/");
    // The count is what rules out a further header; the two lookups by name would not notice one.
    ASSERT_EQ(response.headers.size(), 2u);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "hull://localhost");
    EXPECT_EQ(header(response, "Content-Type"), "text/html");
}

TEST(ServeRequest, AnswersFiveHundredOnlyWhenEvenThePageIsMissing)
{
    const std::vector<std::uint8_t> css = compressed("p{}");
    // Without /index.html there is nothing to fall back on. The error text names the resolved
    // path, so the address below loses its origin, leading slash and query and appears as
    // some/where.js.
    const std::vector<hull::EmbeddedAsset> no_page{{"/style.css", css}};
    const hull::Response response = hull::serve_request(no_page, origin, "hull://localhost/some/where.js?x=1");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(body_of(response), "asset not found: some/where.js");
    EXPECT_EQ(header(response, "Content-Type"), "text/plain");
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "hull://localhost");
}

// The answer the backend gives when serving throws: the same 500 as for a missing page, origin header
// included, with the exception's text.
TEST(FailureResponse, CarriesTheOriginHeaderLikeEveryOtherAnswer)
{
    const hull::Response response = hull::failure_response(origin, "std::bad_alloc");
    EXPECT_EQ(response.status, 500);
    const std::vector<std::pair<std::string, std::string>> headers{{"Access-Control-Allow-Origin", "hull://localhost"},
                                                                   {"Content-Type", "text/plain"}};
    // The list is compared as a whole, so the order of the two headers counts here, unlike in
    // lookups through header().
    EXPECT_EQ(response.headers, headers);
    EXPECT_EQ(body_of(response), "std::bad_alloc");
}

TEST(ServeRequest, RepairsInvalidUtf8InPagesOnly)
{
    // C3 opens a two-byte sequence, but "(" cannot continue it, so C3 alone is replaced and the
    // bracket stays. FF is valid nowhere in UTF-8 and is replaced too. The replacement is U+FFFD,
    // the bytes EF BF BD.
    const std::vector<std::uint8_t> bad_page = compressed("<!DOCTYPE html>\xC3(\xFF");
    const std::vector<std::uint8_t> bad_text = compressed("\xC3(\xFF");
    const std::vector<hull::EmbeddedAsset> table{{"/data.bin", bad_text}, {"/index.html", bad_page}};
    EXPECT_EQ(body_of(hull::serve_request(table, origin, "hull://localhost/")),
              "<!DOCTYPE html>\xEF\xBF\xBD(\xEF\xBF\xBD");
    // The same bytes outside a page pass through unchanged; repairing them would corrupt binary
    // files, where such bytes are ordinary content.
    EXPECT_EQ(body_of(hull::serve_request(table, origin, "hull://localhost/data.bin")), "\xC3(\xFF");
}

TEST(ResolveRequestPath, FollowsTheResolutionSteps)
{
    struct Case {
        std::string_view address;
        std::string_view resolved;
    };
    // Query and fragment are cut off, one slash is taken from either end, an empty rest becomes
    // index.html, and percent escapes are decoded. "%FFx" decodes to an invalid byte, which turns
    // into U+FFFD before the x, while "%zz" is no escape and stays as written.
    const std::vector<Case> cases{
        {"hull://localhost/", "index.html"},
        {"hull://localhost", "index.html"},
        {"hull://localhost/?q=1", "index.html"},
        {"hull://localhost/a/b/", "a/b"},
        {"hull://localhost/a%20b", "a b"},
        {"hull://localhost/%E2%82%AC", "\xE2\x82\xAC"},
        {"hull://localhost/%FFx", "\xEF\xBF\xBDx"},
        {"hull://localhost/%zz", "%zz"},
        {"hull://localhost/%2F", "/"}, // decoded after the trailing "/" was looked for
        {"hull://localhost//x", "/x"}, // only one leading "/" is removed; the key drops the rest
        {"hull://localhost/x#frag?not-query", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(hull::resolve_request_path(c.address), c.resolved);
    }
}

TEST(AssetKey, NormalisesSeparatorsAndDotComponents)
{
    EXPECT_EQ(hull::asset_key_for("index.html"), "/index.html");
    // Empty and "." components vanish, and a backslash separates like a slash.
    EXPECT_EQ(hull::asset_key_for("a//b/./c\\d"), "/a/b/c/d");
    // A ".." is kept as an ordinary component and does not climb, which is why /docs/../index.html
    // misses the table in the serving test above.
    EXPECT_EQ(hull::asset_key_for("../x/.."), "/../x/..");
    EXPECT_EQ(hull::asset_key_for(""), "/");
}

} // namespace
