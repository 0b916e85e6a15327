#include "hull/base/file_uri.hpp"

#include <array>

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
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char c : absolute_path) {
        const auto byte = static_cast<unsigned char>(c);
        if (unescaped_bytes[byte]) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(hex[byte >> 4]);
            uri.push_back(hex[byte & 15]);
        }
    }
    return uri;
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
