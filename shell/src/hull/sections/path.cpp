#include "hull/sections/path.hpp"

#include "hull/base/text.hpp"
#include "hull/bridge/args.hpp"
#include "hull/js/scripts.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace hull {

namespace paths {

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path)
{
    if (path.empty())
        return ".";
    const bool absolute = is_absolute(path);
    std::vector<std::string_view> segments;
    for (const std::string_view segment : split(path, "/")) {
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!segments.empty() && segments.back() != "..")
                segments.pop_back();
            else if (!absolute)
                segments.push_back(segment); // nothing to take away; above the root there is only the root
            continue;
        }
        segments.push_back(segment);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0)
            out += '/';
        out += segments[i];
    }
    if (out.empty())
        out = ".";
    if (path.back() == '/' && out != "/")
        out += '/';
    return out;
}

std::string join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view working_directory)
{
    // Only the parts from the last absolute one on count. They are found first and then joined front
    // to back, so each part is copied once, whatever their number.
    std::size_t first = parts.size();
    while (first > 0 && !is_absolute(parts[first - 1]))
        --first;
    const bool absolute = first > 0;
    std::string resolved;
    for (std::size_t i = absolute ? first - 1 : 0; i < parts.size(); ++i) {
        if (parts[i].empty())
            continue;
        if (!resolved.empty())
            resolved += '/';
        resolved += parts[i];
    }
    if (!absolute)
        resolved = resolved.empty() ? std::string(working_directory) : std::string(working_directory) + "/" + resolved;
    std::string out = normalize(resolved);
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string dirname(std::string_view path)
{
    if (path.empty())
        return ".";
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const std::size_t slash = path.substr(0, end).rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    std::size_t cut = slash;
    while (cut > 0 && path[cut - 1] == '/')
        --cut;
    return cut == 0 ? "/" : std::string(path.substr(0, cut));
}

std::string basename(std::string_view path, std::string_view ext)
{
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const std::size_t slash = path.substr(0, end).rfind('/');
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view segment = path.substr(start, end - start);
    if (!ext.empty() && segment.size() > ext.size() && segment.ends_with(ext))
        segment.remove_suffix(ext.size());
    return std::string(segment);
}

std::string extname(std::string_view path)
{
    const std::string segment = basename(path);
    const std::size_t dot = segment.rfind('.');
    if (dot == std::string::npos)
        return "";
    const std::size_t first_other = segment.find_first_not_of('.');
    if (first_other == std::string::npos || first_other > dot)
        return "";
    return segment.substr(dot);
}

} // namespace paths

namespace {

std::optional<std::string> variable(const PathEnvironment& environment, std::string_view name)
{
    const auto it = environment.variables.find(name);
    if (it == environment.variables.end())
        return std::nullopt;
    return it->second;
}

Result<std::string> home_folder(const PathEnvironment& environment)
{
    if (environment.home.empty())
        return Error{"the home folder is not known: HOME is not set and the password database has no entry "
                     "for this user"};
    return environment.home;
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are ignored, as the
// base-directory rules say), else its default under the home folder.
Result<std::string> xdg_folder(const PathEnvironment& environment, std::string_view name, std::string_view under_home)
{
    if (const auto value = variable(environment, name); value && paths::is_absolute(*value))
        return paths::resolve({*value}, "/");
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
        if (!rest.starts_with(key) || rest.substr(key.size()).find_first_not_of(" \t") == std::string_view::npos)
            continue;
        rest.remove_prefix(key.size());
        rest.remove_prefix(rest.find_first_not_of(" \t"));
        if (!rest.starts_with("=\""))
            continue;
        rest.remove_prefix(2);
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size())
                value += rest[++i];
            else if (rest[i] == '"') {
                closed = true;
                break;
            } else
                value += rest[i];
        }
        if (!closed)
            continue;
        if (value == "$HOME" || value.starts_with("$HOME/")) {
            if (home.empty())
                continue;
            value = std::string(home) + value.substr(5);
        } else if (!paths::is_absolute(value)) {
            continue;
        }
        found = paths::resolve({value}, "/"); // the last entry wins, as when the file is sourced
    }
    return found;
}

struct UserDir {
    BaseDirectory kind;
    std::string_view key;
    std::string_view what;
};
constexpr std::array user_dirs{
    UserDir{BaseDirectory::desktop, "XDG_DESKTOP_DIR", "desktop"},
    UserDir{BaseDirectory::document, "XDG_DOCUMENTS_DIR", "documents"},
    UserDir{BaseDirectory::download, "XDG_DOWNLOAD_DIR", "downloads"},
    UserDir{BaseDirectory::audio, "XDG_MUSIC_DIR", "music"},
    UserDir{BaseDirectory::picture, "XDG_PICTURES_DIR", "pictures"},
    UserDir{BaseDirectory::public_share, "XDG_PUBLICSHARE_DIR", "public share"},
    UserDir{BaseDirectory::template_files, "XDG_TEMPLATES_DIR", "templates"},
    UserDir{BaseDirectory::video, "XDG_VIDEOS_DIR", "videos"},
};

Result<std::string> user_dir(const UserDir& dir, const PathEnvironment& environment)
{
    if (auto found = user_dir_entry(environment.user_dirs, dir.key, environment.home))
        return *found;
    // Without an entry the desktop is still the usual folder in the home; the others are unset.
    if (dir.kind == BaseDirectory::desktop) {
        auto home = home_folder(environment);
        if (!home)
            return home;
        return home.value() + "/Desktop";
    }
    return Error{"the user's " + std::string(dir.what) + " folder is not set: user-dirs.dirs names no " +
                 std::string(dir.key)};
}

Result<std::string> under(Result<std::string> folder, std::string_view child)
{
    if (!folder)
        return folder;
    return paths::join({folder.value(), std::string(child)});
}

using DirectoryName = BaseDirectoryName;
constexpr const auto& directory_names = base_directory_names;

// The folder kind, by its number or its name.
Result<BaseDirectory> directory_arg(const Invocation& call)
{
    HULL_TRY(given, required_arg(call, "directory"));
    const Json& value = *given;
    for (const DirectoryName& entry : directory_names) {
        const bool by_number = value.is_number_integer() && value.get<std::int64_t>() == int(entry.kind);
        const bool by_name = value.is_string() && value.get<std::string>() == entry.name;
        if (by_number || by_name)
            return entry.kind;
    }
    return invalid_arg(call,
                       "directory",
                       "unknown directory kind " + describe_json_value(value) + ", expected a number from 1 to " +
                           std::to_string(directory_names.size()) + " or a name such as \"AppData\"");
}

template <std::string (*operation)(std::string_view)>
Result<Json> on_path(const Invocation& call)
{
    HULL_TRY(path, string_arg(call, "path"));
    return Json(operation(path));
}

Result<Json> on_basename(const Invocation& call)
{
    HULL_TRY(path, string_arg(call, "path"));
    HULL_TRY(ext, optional_string_arg(call, "ext"));
    return Json(paths::basename(path, ext.value_or("")));
}

Result<Json> on_is_absolute(const Invocation& call)
{
    HULL_TRY(path, string_arg(call, "path"));
    return Json(paths::is_absolute(path));
}

Result<Json> on_join(const Invocation& call)
{
    HULL_TRY(parts, string_list_arg(call, "paths"));
    return Json(paths::join(parts));
}

// The environment is read only when a command needs it, since reading it touches the file system.
Result<Json> on_resolve(const Invocation& call, const PathSection::EnvironmentSource& environment)
{
    HULL_TRY(parts, string_list_arg(call, "paths"));
    std::string working_directory;
    if (std::none_of(parts.begin(), parts.end(), [](const std::string& part) { return paths::is_absolute(part); })) {
        working_directory = environment().working_directory;
        if (working_directory.empty())
            return Error{"cannot resolve a relative path: the current directory is not known"};
    }
    return Json(paths::resolve(parts, working_directory));
}

Result<Json> on_resolve_directory(const Invocation& call, std::string_view identifier,
                                  const PathSection::EnvironmentSource& environment)
{
    HULL_TRY(kind, directory_arg(call));
    HULL_TRY(relative, optional_string_arg(call, "path"));
    if (relative && paths::is_absolute(*relative))
        return invalid_arg(call, "path", "the path " + Json(*relative).dump() + " must be relative to the directory");
    HULL_TRY(folder, base_directory(kind, identifier, environment()));
    return Json(relative ? paths::join({folder, *relative}) : folder);
}

} // namespace

Result<std::string> base_directory(BaseDirectory kind, std::string_view identifier, const PathEnvironment& environment)
{
    const std::string id(identifier);
    switch (kind) {
    case BaseDirectory::home:
        return home_folder(environment);
    case BaseDirectory::config:
        return xdg_folder(environment, "XDG_CONFIG_HOME", ".config");
    case BaseDirectory::data:
    case BaseDirectory::local_data: // no roaming profiles here: local data is the data folder
        return xdg_folder(environment, "XDG_DATA_HOME", ".local/share");
    case BaseDirectory::cache:
        return xdg_folder(environment, "XDG_CACHE_HOME", ".cache");
    case BaseDirectory::state:
        return xdg_folder(environment, "XDG_STATE_HOME", ".local/state");
    case BaseDirectory::runtime:
        // The base-directory rules give this one no default.
        if (const auto value = variable(environment, "XDG_RUNTIME_DIR"); value && paths::is_absolute(*value))
            return paths::resolve({*value}, "/");
        return Error{"the runtime folder is not known: XDG_RUNTIME_DIR is not set to an absolute path"};
    case BaseDirectory::temp:
        if (const auto value = variable(environment, "TMPDIR"); value && paths::is_absolute(*value))
            return paths::resolve({*value}, "/");
        return std::string("/tmp");
    case BaseDirectory::app_config:
        return under(base_directory(BaseDirectory::config, id, environment), id);
    case BaseDirectory::app_data:
    case BaseDirectory::app_local_data:
        return under(base_directory(BaseDirectory::data, id, environment), id);
    case BaseDirectory::app_cache:
        return under(base_directory(BaseDirectory::cache, id, environment), id);
    case BaseDirectory::app_log:
        // Logs are state in the base-directory rules: kept across runs, not worth backing up.
        return under(under(base_directory(BaseDirectory::state, id, environment), id), "logs");
    case BaseDirectory::font:
        return under(base_directory(BaseDirectory::data, id, environment), "fonts");
    case BaseDirectory::executable:
        if (const auto value = variable(environment, "XDG_BIN_HOME"); value && paths::is_absolute(*value))
            return paths::resolve({*value}, "/");
        return under(home_folder(environment), ".local/bin");
    case BaseDirectory::resource:
        return Error{"this application has no resource folder: its files are built into the executable"};
    default:
        break;
    }
    for (const UserDir& dir : user_dirs) {
        if (dir.kind == kind)
            return user_dir(dir, environment);
    }
    return Error{"unknown directory kind " + std::to_string(int(kind))};
}

PathEnvironment PathEnvironment::from_process()
{
    PathEnvironment environment;
    if (const char* home = std::getenv("HOME"); home && paths::is_absolute(home)) {
        environment.home = paths::resolve({home}, "/");
    } else {
        // As GLib does when HOME is unset: the password database's entry for this user.
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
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
    if (auto config = base_directory(BaseDirectory::config, {}, environment)) {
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

PathSection::PathSection(std::string identifier, EnvironmentSource environment)
    : Section("path",
              {
                  {"resolve_directory",
                   [this](const Invocation& call) { return on_resolve_directory(call, m_identifier, m_environment); }},
                  {"resolve", [this](const Invocation& call) { return on_resolve(call, m_environment); }},
                  {"normalize", on_path<paths::normalize>},
                  {"join", on_join},
                  {"dirname", on_path<paths::dirname>},
                  {"extname", on_path<paths::extname>},
                  {"basename", on_basename},
                  {"is_absolute", on_is_absolute},
              },
              {scripts::path})
    , m_identifier(std::move(identifier))
    , m_environment(std::move(environment))
{
}

} // namespace hull
