#pragma once

// The "path" section: path texts taken apart and put together the POSIX way, and the user's and the
// application's folders as the XDG base-directory and user-directory rules name them. Nothing here
// touches the file system beyond reading the user-directory list; the answers are texts.

#include "hull/base/result.hpp"
#include "hull/sections/base_directory.hpp"
#include "hull/sections/section.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

// What the folder rules read from the process: the home folder, the environment variables that name
// folders (XDG_*_HOME, XDG_RUNTIME_DIR, XDG_BIN_HOME, TMPDIR), the text of the user-directory list
// (user-dirs.dirs under the configuration folder) and the current directory.
struct PathEnvironment {
    std::string home;                                          // empty: not known
    std::map<std::string, std::string, std::less<>> variables; // only those that are set
    std::string user_dirs;                                     // empty when the file is missing
    std::string working_directory;                             // empty: not known

    // Reads them from this process: HOME (else the password database), the environment and the file.
    [[nodiscard]] static PathEnvironment from_process();
};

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

// The folder of `kind` for the application `identifier`, or why there is none.
[[nodiscard]] Result<std::string> base_directory(BaseDirectory kind, std::string_view identifier,
                                                 const PathEnvironment& environment);

class PathSection final : public Section {
public:
    using EnvironmentSource = std::function<PathEnvironment()>;

    // The environment is read again for each folder question, so a test can swap what it sees.
    explicit PathSection(std::string identifier, EnvironmentSource environment = PathEnvironment::from_process);

private:
    std::string m_identifier;
    EnvironmentSource m_environment;
};

} // namespace hull
