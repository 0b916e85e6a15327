/*
 * Holds vorn's build-time settings as constants and hands them out through two functions.
 * configuration() only fills in a structure, while package_info() also parses the version text and
 * can throw.
 */
#include "vorn/config.hpp"

#include <array>
#include <stdexcept>

namespace vorn {
namespace {

// Used for both the configuration and the package information, so the two names cannot differ.
constexpr std::string_view product_name = "vorn";
constexpr std::string_view version = VORN_VERSION; // project()'s, from CMake
constexpr std::string_view identifier = "org.vorn.vorn";

// The one window. Only the frame differs from the shell's defaults of an on/off setting.
constexpr std::array windows{
    hull::WindowConfig{
        .label = "main",
        .url = "index.html",
        .title = "Vorn",
        .width = 1000,
        .height = 700,
        .create_at_start = true,
        .decorations = false,
        .resizable = true,
        .maximizable = true,
        .minimizable = true,
        .closable = true,
        .fullscreen = false,
        .maximized = false,
        .visible = true,
        .focus = true,
        .transparent = false,
        .always_on_top = false,
        .always_on_bottom = false,
        .visible_on_all_workspaces = false,
        .skip_taskbar = false,
        .drag_drop = true,
        .devtools = false,
    },
};

} // namespace

hull::Config configuration()
{
    // The two browser argument literals join into one string; the space ending the first keeps the
    // switches apart.
    return hull::Config{
        .product_name = product_name,
        .identifier = identifier,
        .windows = windows,
        .global_script_interface = true,
        .browser_arguments = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                             "--autoplay-policy=no-user-gesture-required",
        .service_settings = hull::Json::object(),
    };
}

hull::PackageInfo package_info()
{
    // Parsed at run time, so a malformed version text still compiles and shows up only when this
    // runs.
    auto parsed = hull::SemVer::parse(version);
    if (!parsed)
        throw std::runtime_error(parsed.error()); // fails context creation, which is fatal
    return hull::PackageInfo{
        .name = std::string(product_name),
        .version = std::move(parsed).value(),
    };
}

} // namespace vorn
