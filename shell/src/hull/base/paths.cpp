/*
 * Takes POSIX path texts apart and builds them up again, keeping nothing between calls. join and
 * resolve only glue parts together with "/" and leave empty, "." and ".." segments to normalize,
 * while dirname and basename scan back from the end of the raw text without normalising it.
 * extname cuts its answer from what basename returns.
 */
#include "hull/base/paths.hpp"

#include "hull/base/text.hpp"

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
            // A kept ".." must not be taken away by the next one: "a/../../b" drops "a", keeps the
            // second ".." and gives "../b".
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
    // Appended rather than assigned: GCC 12 warns, wrongly, of an overlapping copy for `out = "."`
    // once this function is inlined on its own.
    if (out.empty())
        out += '.';
    // The split loses a trailing "/", so it is put back from the input; "./" stays "./", and the
    // root does not become "//".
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
    // Stops with `first` one past the last absolute part, so that zero can mean there is none. For
    // {"a", "/b", "c"} it ends at 2, and joining starts at index 1: "/b/c".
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
    // normalize keeps a trailing "/", which is unwanted here except when it is the whole root.
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string dirname(std::string_view path)
{
    if (path.empty())
        return ".";
    std::size_t end = path.size();
    // Stopping at 1 leaves the root its slash, so "/" and "//" are answered with "/" instead of
    // ".".
    while (end > 1 && path[end - 1] == '/')
        --end;
    const std::size_t slash = path.substr(0, end).rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    std::size_t cut = slash;
    // Steps over the whole run of separators: "/a//b" gives "/a". Reaching 0 means that only the
    // root stands before the name.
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
    // The strict size comparison keeps a name that is nothing but `ext`: ".txt" without ".txt"
    // stays ".txt".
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
    // Something other than a dot must come before the last dot: ".bashrc" has it at 0 and its
    // first other character at 1, so it has no extension, while "a." gives ".".
    if (first_other == std::string::npos || first_other > dot)
        return "";
    return segment.substr(dot);
}

} // namespace paths

} // namespace hull
