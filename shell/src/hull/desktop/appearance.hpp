#pragma once

// Light or dark: the decision from what the desktop says, shared by the theme query and the backend
// that makes the page's `prefers-color-scheme` follow it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hull {

// The freedesktop appearance setting `color-scheme` (namespace org.freedesktop.appearance), as the
// settings portal reports it.
enum class PortalColorScheme : std::uint32_t {
    no_preference = 0,
    prefer_dark = 1,
    prefer_light = 2,
};

// What the desktop says about light and dark. A backend fills in what it could read: the settings
// portal where one answers, and its toolkit's own settings.
struct ThemeFacts {
    bool prefers_dark = false; // the toolkit's own preference setting, as the user configured it
    std::string name;          // the configured theme's name; empty when the toolkit names none
    // A theme forced on this program alone (GTK_THEME, "Adwaita:dark"); empty when none is.
    std::string forced_name;
    // The portal's color-scheme value as it answered (any number); nothing while no portal has.
    std::optional<std::uint32_t> portal_color_scheme;
};

enum class ColorScheme { light, dark };

// Dark or light, in this order of precedence: a theme forced on the program decides alone, since the
// toolkit then ignores every setting; then the portal's stated preference; then, when the portal has
// none (or does not answer), the toolkit's preference setting or a theme whose name says dark.
[[nodiscard]] ColorScheme decide_color_scheme(const ThemeFacts& facts);

// Whether a theme's name says dark: a word "dark" among the parts of the name between '-', '_' and
// ':' ("Adwaita-dark", "Yaru-blue-dark", "Adwaita:dark"), in any case.
[[nodiscard]] bool theme_name_says_dark(std::string_view name);

// The name of the light counterpart of a theme whose name ends in a dark variant ("Adwaita-dark" ->
// "Adwaita", "Arc_Dark" -> "Arc"); nothing when the name does not end in one. A web engine that
// reads darkness from the theme's name needs the light name to show a light page.
[[nodiscard]] std::optional<std::string> light_counterpart(std::string_view name);

[[nodiscard]] std::string_view color_scheme_name(ColorScheme scheme);

} // namespace hull
