/*
 * Derives a window's web view switches: the developer tools from the window's own settings,
 * autoplay from the browser arguments of the whole configuration.
 */
#include "hull/webview/webview_switches.hpp"

#include "hull/base/text.hpp"

#include <algorithm>

namespace hull {

WebviewSwitches webview_switches(const Config& config, const WindowConfig& window)
{
    return WebviewSwitches{
        .devtools = window.devtools,
        .autoplay = allows_autoplay_without_gesture(config.browser_arguments),
    };
}

bool allows_autoplay_without_gesture(std::string_view browser_arguments)
{
    constexpr std::string_view wanted = "--autoplay-policy=no-user-gesture-required";
    const std::vector<std::string_view> arguments = split(browser_arguments, " ");
    // Compares whole arguments, so the wanted text inside a longer argument does not count.
    return std::ranges::find(arguments, wanted) != arguments.end();
}

} // namespace hull
