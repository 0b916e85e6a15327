#include "hull/base/file_uri.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using GlibText = std::unique_ptr<gchar, decltype(&g_free)>;

// What GLib itself makes of a path and an address, to hold the core's codec to: the desktop's file
// managers read the addresses the core writes, and the desktop offers addresses GLib wrote.
std::string glib_uri_of(const std::string& path)
{
    const GlibText uri(g_filename_to_uri(path.c_str(), nullptr, nullptr), &g_free);
    return uri ? uri.get() : "(refused)";
}

std::string glib_path_of(const std::string& uri)
{
    const GlibText path(g_filename_from_uri(uri.c_str(), nullptr, nullptr), &g_free);
    return path ? path.get() : "(refused)";
}

// Every address is the one g_filename_to_uri writes for the same path, and reads back to that path
// as g_filename_from_uri reads it.
TEST(FileUri, EscapesAndUnescapesAsGlibDoesForAbsolutePaths)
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
        EXPECT_EQ(glib_uri_of(c.path), c.uri);
        EXPECT_EQ(hull::path_of_file_uri(c.uri), std::optional(c.path));
        EXPECT_EQ(glib_path_of(c.uri), c.path);
    }
}

// Addresses the desktop may offer that GLib did not write: the core reads a host of "localhost",
// any case of the scheme and letters of the escapes, and refuses what holds no local path.
TEST(PathOfFileUri, ReadsOnlyAddressesOfThisMachine)
{
    struct Case {
        std::string_view uri;
        std::optional<std::string> path;
    };
    const std::vector<Case> cases{
        {"file://localhost/tmp/a%20b", "/tmp/a b"},
        {"FILE:///tmp/%c3%a9", "/tmp/\xc3\xa9"},
        {"file:///tmp/a.txt?x#top", "/tmp/a.txt"},
        {"file://server/share/a", std::nullopt},
        {"file:tmp/a", std::nullopt},
        {"https:///tmp/a", std::nullopt},
        {"file:///tmp/a%00b", std::nullopt},
        {"file:///tmp/a%zz", std::nullopt},
        {"file:///tmp/a%4", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(hull::path_of_file_uri(c.uri), c.path);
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
        const GlibText glib(g_path_get_dirname(std::string(c.path).c_str()), &g_free);
        EXPECT_EQ(glib.get(), c.folder);
    }
}

} // namespace
