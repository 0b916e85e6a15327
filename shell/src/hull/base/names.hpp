#pragma once

// Names the shell is known by, to page script and to the user. The host tool that embeds the page
// scripts includes this header too, so it holds nothing but constants and compile-time rules.

#include <string_view>

namespace hull {

// The shell's name and version, as "plugin:app|hull_version" reports it.
inline constexpr std::string_view shell_name = "hull";
inline constexpr std::string_view shell_version = "0.1.0";

// The origin under which the shell serves the embedded files, and its scheme, which the backend
// answers itself.
inline constexpr std::string_view page_scheme = "hull";
inline constexpr std::string_view page_origin = "hull://localhost";
static_assert(page_origin.starts_with(page_scheme) && page_origin.substr(page_scheme.size()).starts_with("://"));

// Whether `address` lies within `origin`: the origin itself, or the origin followed by a path, a query
// or a fragment ("hull://localhost", "hull://localhost/…", "hull://localhost?…", "hull://localhost#…"),
// which the shell all serves itself. "hull://localhost.example/" and "hull://localhost:8080/" are
// other origins, and so is anything under an empty origin. Both the permission check (which calls
// are local) and the navigation policy (where a web view may go freely) go by this one rule.
[[nodiscard]] constexpr bool is_within_origin(std::string_view address, std::string_view origin)
{
    if (origin.empty() || !address.starts_with(origin))
        return false;
    const std::string_view rest = address.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// The web view's script message handler that carries page script's commands to the native side: the
// courier script posts to window.webkit.messageHandlers[message_handler_name].
inline constexpr std::string_view message_handler_name = "hull";

// The script world of the shell's own, apart from the page's: the message handler is there and only
// the courier script runs there, so page script can neither post to the handler nor read the
// invocation key the courier adds (see js/courier.js).
inline constexpr std::string_view shell_world_name = "hull";

} // namespace hull
