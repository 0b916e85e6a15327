#pragma once

// Local paths as the desktop's file managers and default handlers want them: `file://` addresses.
// The core builds them itself, so no toolkit is needed to decide what a page may ask to reveal.

#include <optional>
#include <string>
#include <string_view>

namespace hull {

// The `file://` address of an absolute path, byte for byte as GLib's g_filename_to_uri writes it
// (no host; every byte outside the characters a path may carry unescaped becomes %XX in upper-case
// hex). Nothing when the path is not absolute or holds a NUL byte, which no file name can.
[[nodiscard]] std::optional<std::string> file_uri(std::string_view absolute_path);

// The local path of a file:// address without a host (or with "localhost"), percent-decoded, query
// and fragment left out: the inverse of file_uri, which also reads what the desktop offers in a drop.
// Nothing for any other address, for a broken escape, or when the path would hold a NUL byte.
[[nodiscard]] std::optional<std::string> path_of_file_uri(std::string_view uri);

// The folder that holds `path`, as g_path_get_dirname names it: everything before the last
// separator run, "/" for a file at the root, "." for a bare name.
[[nodiscard]] std::string containing_folder(std::string_view path);

} // namespace hull
