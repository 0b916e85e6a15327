#pragma once

// What the base-folder rules read from the process, gathered once so that the rules themselves are a
// function of plain values (and a test can hand them any environment).

#include <functional>
#include <map>
#include <string>

namespace hull {

// What the folder rules read from the process: the home folder, the environment variables that name
// folders (XDG_*_HOME, XDG_RUNTIME_DIR, XDG_BIN_HOME, TMPDIR), the text of the user-directory list
// (user-dirs.dirs under the configuration folder) and the current directory.
struct FolderEnvironment {
    std::string home;                                          // empty: not known
    std::map<std::string, std::string, std::less<>> variables; // only those that are set
    std::string user_dirs;                                     // empty when the file is missing
    std::string working_directory;                             // empty: not known

    // Reads them from this process: HOME (else the password database), the environment and the file.
    [[nodiscard]] static FolderEnvironment from_process();
};

} // namespace hull
