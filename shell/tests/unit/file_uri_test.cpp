#include "hull/base/file_uri.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// The expected addresses are what GLib's g_filename_to_uri writes for the same paths.
TEST(FileUri, EscapesAsGlibDoesForAbsolutePaths)
{
    struct Case {
        std::string path;
        std::string uri;
    };
    const std::vector<Case> cases{
        {"/", "file:///"},
        {"/home/ann/reports/summary.txt", "file:///home/ann/reports/summary.txt"},
        {"/a b/c", "file:///a%20b/c"},
        {"/keep/!$&'()*+,-.:=@_~", "file:///keep/!$&'()*+,-.:=@_~"},
        {"/escape/\"#%;<>?[\\]^`{|}", "file:///escape/%22%23%25%3B%3C%3E%3F%5B%5C%5D%5E%60%7B%7C%7D"},
        {"/tab\there\x7f", "file:///tab%09here%7F"},
        {"/caf\xc3\xa9", "file:///caf%C3%A9"}, // UTF-8 bytes, each escaped
        {"/not-utf8-\xff", "file:///not-utf8-%FF"},
        {"//double//slash/", "file:////double//slash/"},
        {"/a/../b/./c", "file:///a/../b/./c"}, // not normalised
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(hull::file_uri(c.path), std::optional(c.uri));
    }
}

TEST(FileUri, RefusesRelativePathsAndNulBytes)
{
    for (const std::string& path : {std::string(""),
                                    std::string("a"),
                                    std::string("./a"),
                                    std::string("~/a"),
                                    std::string(" /a"),
                                    std::string("/a\0b", 4)}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(hull::file_uri(path), std::nullopt);
    }
}

TEST(ContainingFolder, NamesTheFolderAsGlibDoes)
{
    struct Case {
        std::string_view path;
        std::string_view folder;
    };
    const std::vector<Case> cases{
        {"/home/ann/a.txt", "/home/ann"},
        {"/a", "/"},
        {"/", "/"},
        {"/a/b/", "/a/b"},
        {"/a//b", "/a"},
        {"//a", "/"},
        {"/a/b//", "/a/b"},
        {"a", "."},
        {"a/b", "a"},
        {"", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(hull::containing_folder(c.path), c.folder);
    }
}

} // namespace
