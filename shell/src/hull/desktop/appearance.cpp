/*
 * Decides between light and dark from the desktop's theme facts. A forced theme name settles it
 * alone, then an explicit portal preference; otherwise the dark preference or a dark word in the
 * theme's name is enough.
 */
#include "hull/desktop/appearance.hpp"

#include "hull/base/text.hpp"

#include <algorithm>

namespace hull {
namespace {

constexpr std::string_view separators = "-_:";

bool is_dark_word(std::string_view word) { return ascii_lower(word) == "dark"; }

} // namespace

bool theme_name_says_dark(std::string_view name) { return std::ranges::any_of(split(name, separators), is_dark_word); }

std::optional<std::string> light_counterpart(std::string_view name)
{
    // Only a final dark word is cut off: "Adwaita-dark" gives "Adwaita", while "Foo-Dark-Blue"
    // gives nothing, though theme_name_says_dark accepts it. A leading separator, as in "-dark",
    // would leave an empty name and gives nothing too.
    const std::size_t separator = name.find_last_of(separators);
    if (separator == std::string_view::npos || separator == 0 || !is_dark_word(name.substr(separator + 1)))
        return std::nullopt;
    return std::string(name.substr(0, separator));
}

ColorScheme decide_color_scheme(const ThemeFacts& facts)
{
    const auto dark_if = [](bool dark) { return dark ? ColorScheme::dark : ColorScheme::light; };
    if (!facts.forced_name.empty())
        return dark_if(theme_name_says_dark(facts.forced_name));
    if (facts.portal_color_scheme == static_cast<std::uint32_t>(PortalColorScheme::prefer_dark))
        return ColorScheme::dark;
    if (facts.portal_color_scheme == static_cast<std::uint32_t>(PortalColorScheme::prefer_light))
        return ColorScheme::light;
    return dark_if(facts.prefers_dark || theme_name_says_dark(facts.name));
}

std::string_view color_scheme_name(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

} // namespace hull
