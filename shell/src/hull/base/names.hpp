#pragma once

// Names the shell is known by, to page script and to the user.

#include <string_view>

namespace hull {

// The shell's name and version, as "plugin:app|hull_version" reports it.
inline constexpr std::string_view shell_name = "hull";
inline constexpr std::string_view shell_version = "0.1.0";

// The origin under which the shell serves the embedded files.
inline constexpr std::string_view page_scheme = "hull";
inline constexpr std::string_view page_host = "localhost";

} // namespace hull
