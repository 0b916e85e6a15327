/*
 * Feeds path strings to hull::paths and compares the text that comes back. The working directory
 * is an argument of resolve, so the expected values do not depend on where the test runs. The
 * tables cover normalize, join beside resolve on the same parts, and dirname, basename and extname
 * on the same path.
 */
#include "hull/base/paths.hpp"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace paths = hull::paths;

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(Paths, Normalize)
{
    // A trailing slash survives, so "a/../" becomes "./" where "a/.." becomes ".". A ".." at the
    // root is dropped, but one that leads a relative path has to stay: in "../a/../../b" the a
    // cancels against the ".." after it, which leaves "../../b".
    const std::vector<TextCase> cases{
        {"", "."},
        {".", "."},
        {"./", "./"},
        {"/", "/"},
        {"//", "/"},
        {"a/b/../c", "a/c"},
        {"/a/./b//c/", "/a/b/c/"},
        {"/../a", "/a"},
        {"a/..", "."},
        {"a/../", "./"},
        {"a/../..", ".."},
        {"../a/../../b", "../../b"},
        {"..a/.b/...", "..a/.b/..."}, // dots that are part of a name stay
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(paths::normalize(c.input), c.expected);
    }
}

TEST(Paths, JoinAndResolve)
{
    struct Case {
        std::vector<std::string> parts;
        std::string joined;
        std::string resolved; // from the working directory /work/dir
    };
    // An absolute part is one more piece to join but a fresh start to resolve: /x, y, /z, w gives
    // /x/y/z/w and /z/w. Also, resolve drops the trailing slash that join keeps, and four ".."
    // from /work/dir stop at the root.
    const std::vector<Case> cases{
        {{}, ".", "/work/dir"},
        {{"", ""}, ".", "/work/dir"},
        {{"a", "b"}, "a/b", "/work/dir/a/b"},
        {{"a/", "b/"}, "a/b/", "/work/dir/a/b"},
        {{"a", "/b"}, "a/b", "/b"},
        {{"/a", "../b"}, "/b", "/b"},
        {{"/x", "y", "/z", "w"}, "/x/y/z/w", "/z/w"},
        {{"..", "..", "..", ".."}, "../../../..", "/"},
        {{"/"}, "/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.parts));
        EXPECT_EQ(paths::join(c.parts), c.joined);
        EXPECT_EQ(paths::resolve(c.parts, "/work/dir"), c.resolved);
    }
}

TEST(Paths, TakeTheLastSegmentApart)
{
    struct Case {
        std::string path;
        std::string dirname, basename, extname;
    };
    // A dot that opens a name starts no extension, so .bashrc has none while .config.json has
    // .json. A final dot does count, so the extension of "notes." is a single dot.
    const std::vector<Case> cases{
        {"", ".", "", ""},
        {"/", "/", "", ""},
        {"a", ".", "a", ""},
        {"/a", "/", "a", ""},
        {"//a", "/", "a", ""},
        {"a//b", "a", "b", ""},
        {"a/b/c.txt", "a/b", "c.txt", ".txt"},
        {"/a/b.tar.gz/", "/a", "b.tar.gz", ".gz"},
        {"dir.d/file", "dir.d", "file", ""},
        {"notes.", ".", "notes.", "."},
        {".bashrc", ".", ".bashrc", ""},
        {".config.json", ".", ".config.json", ".json"},
        {"..", ".", "..", ""},
        {"...", ".", "...", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(paths::dirname(c.path), c.dirname);
        EXPECT_EQ(paths::basename(c.path), c.basename);
        EXPECT_EQ(paths::extname(c.path), c.extname);
    }
}

TEST(Paths, BasenameTakesOffAGivenExtensionOnlyWhenSomethingIsLeft)
{
    // The extension is matched as plain ending text, with or without its dot: taking "txt" off
    // b.txt leaves "b.". A name that equals the extension is returned whole.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"/a/b.txt", ".txt", "b"},
        {"/a/b.txt/", ".txt", "b"},
        {"/a/b.txt", "txt", "b."},
        {"/a/b.txt", ".md", "b.txt"},
        {"/a/.txt", ".txt", ".txt"},
    };
    for (const auto& [path, ext, expected] : cases) {
        SCOPED_TRACE(path + " " + ext);
        EXPECT_EQ(paths::basename(path, ext), expected);
    }
}

} // namespace
