/*
 * Derives a window's web view switches, scanning the browser arguments in place for the one that
 * permits autoplay.
 */
#include "hull/webview_switches.hpp"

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
    std::size_t start = 0;
    while (start < browser_arguments.size()) {
        // Without a further space `find` gives npos, which `min` turns into the text's end;
        // `start` then passes the end and the loop stops. Doubled spaces give an empty piece,
        // which never matches.
        const std::size_t end = std::min(browser_arguments.find(' ', start), browser_arguments.size());
        if (browser_arguments.substr(start, end - start) == wanted)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace hull
