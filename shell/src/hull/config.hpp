#pragma once

// The application's description, fixed at build time: identity, windows, security switches, the
// package information and the default window icon.

#include "hull/base/result.hpp"
#include "hull/base/semver.hpp"
#include "hull/bridge/invoke.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

struct WindowConfig {
    std::string_view label;
    std::string_view url; // a path inside the embedded files
    std::string_view title;
    int width = 800;
    int height = 600;
    bool create_at_start = true;
    bool decorations = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool visible = true;
    bool focus = true;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool skip_taskbar = false;
    // Whether drags over the web view reach the page's event system instead of its HTML: the
    // application then hands the backend a drag listener for the window (see webview/drop_events.hpp).
    bool drag_drop = true;
    bool devtools = false; // the web view's developer extras (its inspector)
};

struct Config {
    std::string_view product_name;
    std::string_view identifier;
    std::span<const WindowConfig> windows;
    bool global_script_interface = false;
    // Arguments for the web view's engine, as a command line would take them. Only autoplay has a
    // meaning for every engine (see webview/webview_switches.hpp); the others are for an engine that reads
    // them itself.
    std::string_view browser_arguments;
    Json service_settings; // object keyed by service name
};

struct PackageInfo {
    std::string name;
    SemVer version;
};

struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba; // straight alpha, rows top to bottom
};

} // namespace hull
