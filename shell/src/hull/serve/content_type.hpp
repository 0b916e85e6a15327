#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace hull {

// The content type of a served file: what the bytes say first, then the path's extension. Plain text
// and unrecognised content fall back to the extension, and so does any ".svg" path (an SVG sniffs as
// XML or text, which would be wrong for an image). Extensions outside the list give "text/html".
[[nodiscard]] std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> body);

} // namespace hull
