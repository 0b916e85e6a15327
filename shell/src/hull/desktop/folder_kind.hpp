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
enum class FolderKind {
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

struct FolderKindName {
    std::string_view name;
    FolderKind kind;
};

// Every kind once, in the order of its number.
inline constexpr std::array folder_kind_names{
    FolderKindName{"Home", FolderKind::home},
    FolderKindName{"Config", FolderKind::config},
    FolderKindName{"Data", FolderKind::data},
    FolderKindName{"LocalData", FolderKind::local_data},
    FolderKindName{"Cache", FolderKind::cache},
    FolderKindName{"State", FolderKind::state},
    FolderKindName{"Runtime", FolderKind::runtime},
    FolderKindName{"Temp", FolderKind::temp},
    FolderKindName{"AppConfig", FolderKind::app_config},
    FolderKindName{"AppData", FolderKind::app_data},
    FolderKindName{"AppLocalData", FolderKind::app_local_data},
    FolderKindName{"AppCache", FolderKind::app_cache},
    FolderKindName{"AppLog", FolderKind::app_log},
    FolderKindName{"Desktop", FolderKind::desktop},
    FolderKindName{"Document", FolderKind::document},
    FolderKindName{"Download", FolderKind::download},
    FolderKindName{"Audio", FolderKind::audio},
    FolderKindName{"Picture", FolderKind::picture},
    FolderKindName{"Public", FolderKind::public_share},
    FolderKindName{"Template", FolderKind::template_files},
    FolderKindName{"Video", FolderKind::video},
    FolderKindName{"Font", FolderKind::font},
    FolderKindName{"Executable", FolderKind::executable},
    FolderKindName{"Resource", FolderKind::resource},
};

// The table holds each kind at the place of its number, so a kind added to the enum without a name
// (or out of order) stops the build.
consteval bool folder_kind_names_follow_numbers()
{
    for (std::size_t i = 0; i < folder_kind_names.size(); ++i) {
        if (static_cast<std::size_t>(folder_kind_names[i].kind) != i + 1)
            return false;
    }
    return static_cast<std::size_t>(FolderKind::resource) == folder_kind_names.size();
}
static_assert(folder_kind_names_follow_numbers());

} // namespace hull
