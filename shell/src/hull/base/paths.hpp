#pragma once

// Path texts taken apart and put together the POSIX way, by their text alone: nothing here looks at
// the file system.

#include <string>
#include <string_view>
#include <vector>

namespace hull {

// The lexical path operations. Each is total: any text has an answer.
namespace paths {
// "/" for the root, "." for nothing; repeated "/" collapsed, "." segments dropped, ".." taking away
// the segment before it (at the root it stays at the root; in a relative path it is kept when there is
// nothing to take away). A trailing "/" is kept.
[[nodiscard]] std::string normalize(std::string_view path);
// The parts joined with "/" and normalised; empty parts are skipped, and no parts give ".".
[[nodiscard]] std::string join(const std::vector<std::string>& parts);
// From the last part back to the first absolute one, joined and normalised without a trailing "/";
// when none is absolute, `working_directory` goes in front.
[[nodiscard]] std::string resolve(const std::vector<std::string>& parts, std::string_view working_directory);
// Everything before the last segment: "/" when that is the root, "." when there is nothing before it.
// Trailing slashes are not a segment: dirname("/a/b/") is "/a".
[[nodiscard]] std::string dirname(std::string_view path);
// The last segment, trailing slashes ignored; `ext` is taken off its end when the segment ends with
// it and is longer than it.
[[nodiscard]] std::string basename(std::string_view path, std::string_view ext = {});
// The last segment's text from its last "." on; "" when it has no "." or when only dots stand before
// that "." (".bashrc", "..").
[[nodiscard]] std::string extname(std::string_view path);
[[nodiscard]] bool is_absolute(std::string_view path);
} // namespace paths

} // namespace hull
