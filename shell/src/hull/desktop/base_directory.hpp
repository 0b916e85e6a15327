#pragma once

// The folder kinds page script may ask the path section for, by number or by name ("AppData"). This
// table is the only copy: the path section reads it, and at build time the scripts tool writes it into
// the script interface as __HULL__.path.BaseDirectory. It includes nothing but the standard library,
// so that the host tool can include it too.

#include <array>
#include <cstddef>
#include <string_view>

namespace hull {

// A kind's number is the one page script sends; numbering starts at 1.
enum class BaseDirectory {
    home = 1,
    config,
    data,
    local_data,
    cache,
    state,
    runtime,
    temp,
    app_config,
    app_data,
    app_local_data,
    app_cache,
    app_log,
    desktop,
    document,
    download,
    audio,
    picture,
    public_share,
    template_files,
    video,
    font,
    executable,
    resource,
};

struct BaseDirectoryName {
    std::string_view name;
    BaseDirectory kind;
};

// Every kind once, in the order of its number.
inline constexpr std::array base_directory_names{
    BaseDirectoryName{"Home", BaseDirectory::home},
    BaseDirectoryName{"Config", BaseDirectory::config},
    BaseDirectoryName{"Data", BaseDirectory::data},
    BaseDirectoryName{"LocalData", BaseDirectory::local_data},
    BaseDirectoryName{"Cache", BaseDirectory::cache},
    BaseDirectoryName{"State", BaseDirectory::state},
    BaseDirectoryName{"Runtime", BaseDirectory::runtime},
    BaseDirectoryName{"Temp", BaseDirectory::temp},
    BaseDirectoryName{"AppConfig", BaseDirectory::app_config},
    BaseDirectoryName{"AppData", BaseDirectory::app_data},
    BaseDirectoryName{"AppLocalData", BaseDirectory::app_local_data},
    BaseDirectoryName{"AppCache", BaseDirectory::app_cache},
    BaseDirectoryName{"AppLog", BaseDirectory::app_log},
    BaseDirectoryName{"Desktop", BaseDirectory::desktop},
    BaseDirectoryName{"Document", BaseDirectory::document},
    BaseDirectoryName{"Download", BaseDirectory::download},
    BaseDirectoryName{"Audio", BaseDirectory::audio},
    BaseDirectoryName{"Picture", BaseDirectory::picture},
    BaseDirectoryName{"Public", BaseDirectory::public_share},
    BaseDirectoryName{"Template", BaseDirectory::template_files},
    BaseDirectoryName{"Video", BaseDirectory::video},
    BaseDirectoryName{"Font", BaseDirectory::font},
    BaseDirectoryName{"Executable", BaseDirectory::executable},
    BaseDirectoryName{"Resource", BaseDirectory::resource},
};

// The table holds each kind at the place of its number, so a kind added to the enum without a name
// (or out of order) stops the build.
consteval bool base_directory_names_follow_numbers()
{
    for (std::size_t i = 0; i < base_directory_names.size(); ++i) {
        if (static_cast<std::size_t>(base_directory_names[i].kind) != i + 1)
            return false;
    }
    return static_cast<std::size_t>(BaseDirectory::resource) == base_directory_names.size();
}
static_assert(base_directory_names_follow_numbers());

} // namespace hull
