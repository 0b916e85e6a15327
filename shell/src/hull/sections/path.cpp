/*
 * Answers page script's questions about paths. Most commands only read their arguments and pass
 * them to a function of `paths`, so they are free functions that need no section. The two members
 * need more: resolve_directory combines the identifier with the environment to find a base folder,
 * and resolve asks the environment for the current directory when the given parts do not settle
 * the root themselves.
 */
#include "hull/sections/path.hpp"

#include "hull/base/paths.hpp"
#include "hull/bridge/args.hpp"
#include "hull/js/scripts.hpp"

#include <algorithm>

namespace hull {

namespace {

using DirectoryName = FolderKindName;
constexpr const auto& directory_names = folder_kind_names;

// The folder kind, by its number or its name.
Result<FolderKind> directory_arg(const Invocation& call)
{
    HULL_TRY(given, required_arg(call, "directory"));
    const Json& value = *given;
    for (const DirectoryName& entry : directory_names) {
        // The type is tested before each get, which throws on a mismatch. The number is compared
        // at 64 bits, so 4294967297 stays unknown instead of being cut down to 1.
        const bool by_number = value.is_number_integer() && value.get<std::int64_t>() == int(entry.kind);
        const bool by_name = value.is_string() && value.get<std::string>() == entry.name;
        if (by_number || by_name)
            return entry.kind;
    }
    // The range in this message is taken from the table's size, so it holds only while the kinds
    // are numbered from 1 without gaps.
    return invalid_arg(call,
                       "directory",
                       "unknown directory kind " + describe_json_value(value) + ", expected a number from 1 to " +
                           std::to_string(directory_names.size()) + " or a name such as \"AppData\"");
}

// Turns a function from one path to one text into a handler, so each such command needs only its
// table row.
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

} // namespace

// The environment is read only when a command needs it, since reading it touches the file system.
Result<Json> PathSection::resolve(const Invocation& call) const
{
    HULL_TRY(parts, string_list_arg(call, "paths"));
    std::string working_directory;
    // One absolute part is enough to do without the current directory, which then stays empty. An
    // empty list has no absolute part, so none_of is true and the current directory is needed.
    if (std::none_of(parts.begin(), parts.end(), [](const std::string& part) { return paths::is_absolute(part); })) {
        working_directory = m_environment().working_directory;
        if (working_directory.empty())
            return Error{"cannot resolve a relative path: the current directory is not known"};
    }
    return Json(paths::resolve(parts, working_directory));
}

Result<Json> PathSection::resolve_directory(const Invocation& call) const
{
    HULL_TRY(kind, directory_arg(call));
    HULL_TRY(relative, optional_string_arg(call, "path"));
    // Checked before the folder is looked up, so an absolute path is refused without reading the
    // environment.
    if (relative && paths::is_absolute(*relative))
        return invalid_arg(call, "path", "the path " + Json(*relative).dump() + " must be relative to the directory");
    HULL_TRY(folder, resolve_folder(kind, m_identifier, m_environment()));
    // Without a `path` the folder is returned as resolve_folder gave it; an empty text still
    // counts as given and goes through join.
    return Json(relative ? paths::join({folder, *relative}) : folder);
}

PathSection::PathSection(std::string identifier, EnvironmentSource environment)
    : Section("path",
              {
                  {"resolve_directory", row<&PathSection::resolve_directory>(this)},
                  {"resolve", row<&PathSection::resolve>(this)},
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
