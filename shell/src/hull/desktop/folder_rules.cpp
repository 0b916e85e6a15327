/*
 * Turns a folder kind into a path, or into an error that says why there is none, using only the
 * values in a FolderEnvironment. resolve_folder picks the rule: base folders come from an XDG
 * variable or a default under the home, application folders are built by asking for their base
 * folder first and appending to it, and the user's own folders are looked up in the text of
 * user-dirs.dirs. Failures travel as Result values, so an unknown home reaches the caller through
 * each of these layers with its message unchanged.
 */
#include "hull/desktop/folder_rules.hpp"

#include "hull/base/paths.hpp"
#include "hull/base/text.hpp"

#include <array>
#include <optional>

namespace hull {

namespace {

// Nothing means the variable was not set; one set to an empty text comes back as that empty text,
// so callers still check that the value is an absolute path.
std::optional<std::string> variable(const FolderEnvironment& environment, std::string_view name)
{
    const auto it = environment.variables.find(name);
    if (it == environment.variables.end())
        return std::nullopt;
    return it->second;
}

Result<std::string> home_folder(const FolderEnvironment& environment)
{
    if (environment.home.empty())
        return Error{"the home folder is not known: HOME is not set and the password database has no entry "
                     "for this user"};
    return environment.home;
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are ignored, as the
// base-directory rules say), else its default under the home folder.
Result<std::string> xdg_folder(const FolderEnvironment& environment, std::string_view name, std::string_view under_home)
{
    if (const auto value = variable(environment, name); value && paths::is_absolute(*value))
        return paths::resolve({*value}, "/");
    // The home is needed only from here on: an absolute variable gives an answer even when the
    // home is not known. With the home /home/ann and no XDG_CACHE_HOME, ".cache" gives
    // /home/ann/.cache.
    auto home = home_folder(environment);
    if (!home)
        return home;
    return paths::resolve({home.value(), std::string(under_home)}, "/");
}

// One entry of user-dirs.dirs: a line `XDG_DESKTOP_DIR="$HOME/Desktop"`. The value is a quoted text
// that starts with "$HOME" or "/"; a backslash takes the next character as it is.
std::optional<std::string> user_dir_entry(std::string_view text, std::string_view key, std::string_view home)
{
    std::optional<std::string> found;
    for (const std::string_view line : split(text, "\n")) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos || line[start] == '#')
            continue;
        std::string_view rest = line.substr(start);
        // The key must be followed by something other than blanks. Without that check the search
        // below would find nothing and its result could not be used as a length to remove.
        if (!rest.starts_with(key) || rest.substr(key.size()).find_first_not_of(" \t") == std::string_view::npos)
            continue;
        rest.remove_prefix(key.size());
        rest.remove_prefix(rest.find_first_not_of(" \t"));
        // This also turns away longer names that merely begin with the key: for XDG_DESKTOP_DIR, a
        // line XDG_DESKTOP_DIR2="/x" leaves 2="/x" here. Blanks are accepted before the equals
        // sign but not after it.
        if (!rest.starts_with("=\""))
            continue;
        rest.remove_prefix(2);
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            // An escaped quote is part of the value and does not end it: a\"b" reads as a"b.
            if (rest[i] == '\\' && i + 1 < rest.size())
                value += rest[++i];
            else if (rest[i] == '"') {
                closed = true;
                break;
            } else
                value += rest[i];
        }
        // A value without its closing quote is dropped whole, and an earlier valid entry for the
        // key stays in force. Text after the closing quote is not looked at.
        if (!closed)
            continue;
        // The name must end at HOME or at a slash, so "$HOMEPAGE/x" is not expanded and is skipped
        // below as not absolute.
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            if (home.empty())
                continue;
            // Five is the length of "$HOME": with the home /home/ann, "$HOME/Music" becomes
            // /home/ann followed by /Music.
            value = std::string(home) + value.substr(5);
        } else if (!paths::is_absolute(value)) {
            continue;
        }
        found = paths::resolve({value}, "/"); // the last entry wins, as when the file is sourced
    }
    return found;
}

struct UserDir {
    FolderKind kind;
    std::string_view key;
    std::string_view what;
};
// Kinds listed here have no case of their own in resolve_folder, which searches this table after
// its switch. The last column is only wording for the error message.
constexpr std::array user_dirs{
    UserDir{FolderKind::desktop, "XDG_DESKTOP_DIR", "desktop"},
    UserDir{FolderKind::document, "XDG_DOCUMENTS_DIR", "documents"},
    UserDir{FolderKind::download, "XDG_DOWNLOAD_DIR", "downloads"},
    UserDir{FolderKind::audio, "XDG_MUSIC_DIR", "music"},
    UserDir{FolderKind::picture, "XDG_PICTURES_DIR", "pictures"},
    UserDir{FolderKind::public_share, "XDG_PUBLICSHARE_DIR", "public share"},
    UserDir{FolderKind::template_files, "XDG_TEMPLATES_DIR", "templates"},
    UserDir{FolderKind::video, "XDG_VIDEOS_DIR", "videos"},
};

Result<std::string> user_dir(const UserDir& dir, const FolderEnvironment& environment)
{
    if (auto found = user_dir_entry(environment.user_dirs, dir.key, environment.home))
        return *found;
    // Without an entry the desktop is still the usual folder in the home; the others are unset.
    if (dir.kind == FolderKind::desktop) {
        auto home = home_folder(environment);
        if (!home)
            return home;
        return home.value() + "/Desktop";
    }
    return Error{"the user's " + std::string(dir.what) + " folder is not set: user-dirs.dirs names no " +
                 std::string(dir.key)};
}

// Passes a failed folder on untouched, so calls can be nested and the first error is the one
// reported.
Result<std::string> under(Result<std::string> folder, std::string_view child)
{
    if (!folder)
        return folder;
    return paths::join({folder.value(), std::string(child)});
}

} // namespace

Result<std::string> resolve_folder(FolderKind kind, std::string_view identifier, const FolderEnvironment& environment)
{
    // The application kinds call this function again for their base kind. The base kinds ignore
    // the identifier, so the recursion ends after one step.
    const std::string id(identifier);
    switch (kind) {
    case FolderKind::home:
        return home_folder(environment);
    case FolderKind::config:
        return xdg_folder(environment, "XDG_CONFIG_HOME", ".config");
    case FolderKind::data:
    case FolderKind::local_data: // no roaming profiles here: local data is the data folder
        return xdg_folder(environment, "XDG_DATA_HOME", ".local/share");
    case FolderKind::cache:
        return xdg_folder(environment, "XDG_CACHE_HOME", ".cache");
    case FolderKind::state:
        return xdg_folder(environment, "XDG_STATE_HOME", ".local/state");
    case FolderKind::runtime:
        // The base-directory rules give this one no default.
        if (const auto value = variable(environment, "XDG_RUNTIME_DIR"); value && paths::is_absolute(*value))
            return paths::resolve({*value}, "/");
        return Error{"the runtime folder is not known: XDG_RUNTIME_DIR is not set to an absolute path"};
    case FolderKind::temp:
        if (const auto value = variable(environment, "TMPDIR"); value && paths::is_absolute(*value))
            return paths::resolve({*value}, "/");
        return std::string("/tmp");
    case FolderKind::app_config:
        return under(resolve_folder(FolderKind::config, id, environment), id);
    case FolderKind::app_data:
    case FolderKind::app_local_data:
        return under(resolve_folder(FolderKind::data, id, environment), id);
    case FolderKind::app_cache:
        return under(resolve_folder(FolderKind::cache, id, environment), id);
    // For the identifier org.example.notes and the home /home/ann, with XDG_STATE_HOME unset, this
    // gives /home/ann/.local/state/org.example.notes/logs.
    case FolderKind::app_log:
        // Logs are state in the base-directory rules: kept across runs, not worth backing up.
        return under(under(resolve_folder(FolderKind::state, id, environment), id), "logs");
    case FolderKind::font:
        return under(resolve_folder(FolderKind::data, id, environment), "fonts");
    case FolderKind::executable:
        if (const auto value = variable(environment, "XDG_BIN_HOME"); value && paths::is_absolute(*value))
            return paths::resolve({*value}, "/");
        return under(home_folder(environment), ".local/bin");
    case FolderKind::resource:
        return Error{"this application has no resource folder: its files are built into the executable"};
    // The user's own folders leave the switch here for the table below; a number that is in
    // neither ends at the error after it.
    default:
        break;
    }
    for (const UserDir& dir : user_dirs) {
        if (dir.kind == kind)
            return user_dir(dir, environment);
    }
    return Error{"unknown directory kind " + std::to_string(int(kind))};
}

} // namespace hull
