#pragma once

// Which switches of a window's web view its configuration turns on.

#include "hull/backend.hpp"
#include "hull/config.hpp"

#include <string_view>

namespace hull {

// The window's `devtools` as configured; autoplay when the browser arguments allow it.
[[nodiscard]] WebviewSwitches webview_switches(const Config& config, const WindowConfig& window);

// True when `browser_arguments` (space-separated, as a command line would take them) hold
// "--autoplay-policy=no-user-gesture-required", the one argument with a meaning for every engine.
[[nodiscard]] bool allows_autoplay_without_gesture(std::string_view browser_arguments);

} // namespace hull
