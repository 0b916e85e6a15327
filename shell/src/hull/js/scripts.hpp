#pragma once

// The shell's document-creation scripts (embedded from js/ at build time) and how values of the run
// are put into them. The list of scripts, their order and when each is included live in one place, the
// HULL_SCRIPTS list in shell/CMakeLists.txt; embedded_scripts.hpp is generated from it and declares one
// constant per script (hull::scripts::bridge, ...) and hull::scripts::in_order.

#include "hull/js/embedded_scripts.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace hull {

namespace scripts {
// The scripts of the global script interface, in registration order.
[[nodiscard]] std::vector<std::string_view> interface_scripts();
} // namespace scripts

// The values a script may refer to. In a script's source each appears as a bare token
// (__HULL_INVOKE_KEY__, __HULL_WINDOW_LABEL__, __HULL_WEBVIEW_LABEL__, __HULL_ORIGIN__) that is
// replaced by the value as a JSON string literal. The tables a script shares with the native side
// (__HULL_HANDLER_NAME__, __HULL_BASE_DIRECTORIES__) are written in earlier, at build time.
struct ScriptValues {
    std::string_view invoke_key;
    std::string_view window_label;
    std::string_view webview_label;
    std::string_view origin;
};

[[nodiscard]] std::string render_script(std::string_view source, const ScriptValues& values);

} // namespace hull
