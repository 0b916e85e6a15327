#include "hull/base/file_uri.hpp"

#include "hull/base/text.hpp"

#include <array>
#include <cstdint>

namespace hull {
namespace {

// The printable ASCII characters a path keeps unescaped in a `file://` address: letters, digits
// and the marks GLib leaves alone in a path. Everything else, space and bytes above 127 included,
// is escaped.
constexpr std::string_view unescaped_marks = "!$&'()*+,-./:=@_~";

constexpr std::array<bool, 256> unescaped_bytes = [] {
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c)
        table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (char c : unescaped_marks)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

} // namespace

std::optional<std::string> file_uri(std::string_view absolute_path)
{
    if (absolute_path.empty() || absolute_path.front() != '/' || absolute_path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string uri = "file://";
    for (char c : absolute_path) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (unescaped_bytes[byte]) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri += to_hex({&byte, 1}, HexCase::upper);
        }
    }
    return uri;
}

std::optional<std::string> path_of_file_uri(std::string_view uri)
{
    constexpr std::string_view scheme = "file://";
    if (ascii_lower(uri.substr(0, scheme.size())) != scheme)
        return std::nullopt;
    std::string_view rest = uri.substr(scheme.size());
    if (rest.starts_with("localhost/"))
        rest.remove_prefix(std::string_view("localhost").size());
    if (!rest.starts_with('/'))
        return std::nullopt; // another host: no local path
    auto path = percent_decode_exact(rest.substr(0, rest.find_first_of("?#")));
    if (!path || path->find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

std::string containing_folder(std::string_view path)
{
    const std::size_t last_separator = path.rfind('/');
    if (last_separator == std::string_view::npos)
        return ".";
    // The separators before the name go with it: "/a//b" is held by "/a".
    std::size_t end = last_separator;
    while (end > 0 && path[end] == '/')
        --end;
    return std::string(path.substr(0, end + 1));
}

} // namespace hull
