/*
 * Chooses a content type from a file's leading bytes, then from the extension of its path. sniff
 * compares the bytes with a table of signatures and looks for an HTML doctype; an empty result
 * sends content_type_for on to type_by_extension, which has an answer for every path. The returned
 * views point at string literals, so callers need not keep anything alive for them.
 */
#include "hull/serve/content_type.hpp"

#include "hull/base/text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace hull {
namespace {

struct Magic {
    // Prefixes with zero bytes need an explicit length: a view made from the bare literal ends at
    // the first zero, so the icon prefix would be empty and match every body.
    std::string_view prefix;
    std::string_view type;
};

// Recognised by their first bytes. WOFF 2 reports the WOFF type, like WOFF 1.0.
constexpr std::array magic_numbers{
    Magic{{"wOF2\x00\x01\x00\x00", 8}, "application/font-woff"},
    Magic{{"wOFF\x00\x01\x00\x00", 8}, "application/font-woff"},
    Magic{"\x89PNG\r\n\x1a\n", "image/png"},
    Magic{"\xFF\xD8\xFF", "image/jpeg"},
    Magic{"GIF87a", "image/gif"},
    Magic{"GIF89a", "image/gif"},
    Magic{{"\x00\x00\x01\x00", 4}, "image/x-icon"},
    Magic{{"\x00"
           "asm",
           4},
          "application/wasm"},
    Magic{"%PDF-", "application/pdf"},
};

struct Extension {
    // Lower case and without the dot, because it is compared with the lowered text after the last
    // dot.
    std::string_view suffix;
    std::string_view type;
};

constexpr std::array extension_types{
    Extension{"css", "text/css"},
    Extension{"csv", "text/csv"},
    Extension{"gif", "image/gif"},
    Extension{"htm", "text/html"},
    Extension{"html", "text/html"},
    Extension{"ico", "image/vnd.microsoft.icon"},
    Extension{"jpeg", "image/jpeg"},
    Extension{"jpg", "image/jpeg"},
    Extension{"js", "text/javascript"},
    Extension{"json", "application/json"},
    Extension{"jsonld", "application/ld+json"},
    Extension{"mjs", "text/javascript"},
    Extension{"otf", "font/otf"},
    Extension{"pdf", "application/pdf"},
    Extension{"png", "image/png"},
    Extension{"svg", "image/svg+xml"},
    Extension{"ttf", "font/ttf"},
    Extension{"txt", "text/plain"},
    Extension{"wasm", "application/wasm"},
    Extension{"webp", "image/webp"},
    Extension{"woff", "font/woff"},
    Extension{"woff2", "font/woff2"},
    Extension{"xml", "application/xml"},
};

bool starts_with_doctype_html(std::span<const std::uint8_t> body)
{
    std::size_t i = 0;
    if (body.size() >= 3 && body[0] == 0xEF && body[1] == 0xBB && body[2] == 0xBF)
        i = 3; // byte order mark
    // The bytes are unsigned, which keeps the argument within the range std::isspace accepts.
    while (i < body.size() && std::isspace(body[i]))
        ++i;
    constexpr std::string_view doctype = "<!doctype html";
    // `i` never passes the end, so the subtraction cannot wrap, and the view built below stays
    // inside the body.
    if (body.size() - i < doctype.size())
        return false;
    return ascii_lower({reinterpret_cast<const char*>(body.data() + i), doctype.size()}) == doctype;
}

std::string_view sniff(std::span<const std::uint8_t> body)
{
    // Sixteen bytes cover the longest prefix in the table, which has eight; a prefix longer than
    // sixteen could never match.
    const std::string_view head(reinterpret_cast<const char*>(body.data()), std::min<std::size_t>(body.size(), 16));
    for (const Magic& magic : magic_numbers) {
        if (head.starts_with(magic.prefix))
            return magic.type;
    }
    if (starts_with_doctype_html(body))
        return "text/html";
    return {};
}

std::string_view type_by_extension(std::string_view path)
{
    const auto dot = path.rfind('.');
    const auto slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a directory: in "/v1.2/readme" the dot is at 3 and
    // the slash at 5, so the path has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "text/html";
    const std::string extension = ascii_lower(path.substr(dot + 1));
    for (const Extension& entry : extension_types) {
        if (entry.suffix == extension)
            return entry.type;
    }
    return "text/html";
}

} // namespace

std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> body)
{
    if (path.ends_with(".svg"))
        return type_by_extension(path);
    const std::string_view sniffed = sniff(body);
    return sniffed.empty() ? type_by_extension(path) : sniffed;
}

} // namespace hull
