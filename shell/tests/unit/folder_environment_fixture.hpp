#pragma once

#include "hull/desktop/folder_environment.hpp"

namespace hull::testing {

// A user with a configuration folder of their own, a cache variable that is not absolute (and so
// ignored) and a user-directory list in several of the forms the file may hold.
inline hull::FolderEnvironment fixture_environment()
{
    hull::FolderEnvironment environment;
    environment.home = "/home/u";
    environment.variables = {
        {"XDG_CONFIG_HOME", "/cfg/"},
        {"XDG_CACHE_HOME", "relative/cache"},
        {"XDG_RUNTIME_DIR", "/run/user/1000"},
    };
    environment.user_dirs = "# written by xdg-user-dirs-update\n"
                            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                            "  XDG_DOWNLOAD_DIR=\"/data/downloads/\"\n"
                            "XDG_MUSIC_DIR=\"relative\"\n"
                            "XDG_VIDEOS_DIR=\"$HOME/My \\\"Films\\\"\"\n"
                            "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                            "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n"
                            "XDG_TEMPLATES_DIR=\"$HOMEWARD\"\n"
                            "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n"
                            "XDG_DOCUMENTS_DIR_OLD=\"$HOME/Old\"\n";
    environment.working_directory = "/work/dir";
    return environment;
}

} // namespace hull::testing
