#pragma once

// Names the shell is known by, to page script and to the user. The host tool that embeds the page
// scripts includes this header too, so it holds nothing but constants.

#include <string_view>

namespace hull {

// The shell's name and version, as "plugin:app|hull_version" reports it.
inline constexpr std::string_view shell_name = "hull";
inline constexpr std::string_view shell_version = "0.1.0";

// The origin under which the shell serves the embedded files.
inline constexpr std::string_view page_scheme = "hull";
inline constexpr std::string_view page_host = "localhost";

// The web view's script message handler that carries page script's commands to the native side: the
// transport script posts to window.webkit.messageHandlers[message_handler_name].
inline constexpr std::string_view message_handler_name = "hull";

} // namespace hull
