#pragma once

// Glob patterns as the permission table uses them: for window and web-view labels, remote page
// addresses and the opener's address scope.

#include <string_view>

namespace hull {

// Whether `pattern` matches the whole of `text`. `*` matches any run of characters, "/" included;
// `?` matches exactly one character (one UTF-8 sequence); every other character, "[" and "\" among
// them, stands for itself. Case matters.
[[nodiscard]] bool glob_match(std::string_view pattern, std::string_view text);

} // namespace hull
