/*
 * Compares the page files compiled into the program with their sources on disk, checks the types
 * they are served with, and feeds the Brotli decoder streams it must refuse.
 */
#include "hull/serve/assets.hpp"
#include "hull/serve/request.hpp"
#include "vorn/context.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Binary mode keeps line endings as they are on disk, so the comparison is byte for byte.
hull::Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, EveryPageFileDecodesBackToItsSource)
{
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VORN_PAGE_DIR)) {
        const std::string key = "/" + entry.path().filename().string();
        SCOPED_TRACE(key);
        const auto decoded = hull::lookup_asset(vorn_embedded_assets, key);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(*decoded == read_file(entry.path()));
        ++files;
    }
    // The loop proves that each file on disk is embedded; equal counts then show that no embedded
    // entry lacks a source file.
    EXPECT_EQ(files, vorn_embedded_assets.size());
    EXPECT_TRUE(std::is_sorted(vorn_embedded_assets.begin(),
                               vorn_embedded_assets.end(),
                               [](const auto& a, const auto& b) { return a.key < b.key; }));
}

TEST(EmbeddedAssets, ThePageAndTheFontAreServedWithTheirTypes)
{
    const auto page = hull::serve_request(vorn_embedded_assets, "hull://localhost", "hull://localhost/");
    const auto font =
        hull::serve_request(vorn_embedded_assets, "hull://localhost", "hull://localhost/Rubik-Light.woff2");
    // Headers are read by position, so the content type has to stay second in the list.
    EXPECT_EQ(page.headers.at(1).second, "text/html");
    EXPECT_EQ(font.headers.at(1).second, "application/font-woff");
    // The length of the font after decoding; replacing the font file means changing this number.
    EXPECT_EQ(font.body.size(), 55420u);
}

TEST(BrotliDecode, RejectsDamagedAndTruncatedStreams)
{
    const auto& stored = vorn_embedded_assets.front().brotli;
    EXPECT_FALSE(hull::brotli_decode(stored.first(stored.size() / 2)).has_value());
    // One byte after a complete stream must make decoding fail, so the decoder may not stop
    // quietly at the end of the stream.
    hull::Bytes trailing(stored.begin(), stored.end());
    trailing.push_back(0);
    EXPECT_FALSE(hull::brotli_decode(trailing).has_value());
    const hull::Bytes garbage{0xff, 0xff, 0xff, 0xff};
    EXPECT_FALSE(hull::brotli_decode(garbage).has_value());
}

} // namespace
