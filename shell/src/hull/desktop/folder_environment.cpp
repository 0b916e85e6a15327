/*
 * Gathers in one call the process state that the folder rules work on: the home folder, a fixed
 * list of environment variables, the text of user-dirs.dirs and the current directory. The order
 * matters, because finding user-dirs.dirs goes through resolve_folder, which reads the home and
 * the variables filled in before it. What cannot be read stays an empty text or a missing map
 * entry.
 */
#include "hull/desktop/folder_environment.hpp"

#include "hull/base/paths.hpp"
#include "hull/desktop/folder_rules.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace hull {

FolderEnvironment FolderEnvironment::from_process()
{
    FolderEnvironment environment;
    if (const char* home = std::getenv("HOME"); home && paths::is_absolute(home)) {
        environment.home = paths::resolve({home}, "/");
    } else {
        // As GLib does when HOME is unset: the password database's entry for this user.
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf answers -1 when it has no limit to state, so a fixed size stands in.
        std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
            paths::is_absolute(found->pw_dir))
            environment.home = paths::resolve({found->pw_dir}, "/");
    }
    for (const char* name : {"XDG_CONFIG_HOME",
                             "XDG_DATA_HOME",
                             "XDG_CACHE_HOME",
                             "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR",
                             "XDG_BIN_HOME",
                             "TMPDIR"}) {
        if (const char* value = std::getenv(name))
            environment.variables.emplace(name, value);
    }
    // The configuration kind uses no application identifier. A file that does not open leaves the
    // text empty.
    if (auto config = resolve_folder(FolderKind::config, {}, environment)) {
        std::ifstream file(config.value() + "/user-dirs.dirs");
        std::ostringstream text;
        text << file.rdbuf();
        environment.user_dirs = text.str();
    }
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (!error)
        environment.working_directory = current.string();
    return environment;
}

} // namespace hull
