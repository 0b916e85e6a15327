/*
 * Feeds tables of desktop theme facts and theme names to the colour scheme functions and compares
 * each answer with a fixed one. The rows pin down an order of precedence: a forced theme name
 * decides first, then a portal value of dark or light, then the toolkit's dark preference and
 * theme name, and light is the answer when nothing says dark. The tests share no state, so a row
 * can be added or moved freely.
 */
#include "hull/desktop/appearance.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

using hull::ColorScheme;
using hull::ThemeFacts;

// Values for portal_color_scheme. A number outside these three is treated like no_preference, as
// the row with 7 shows.
constexpr std::uint32_t no_preference = 0, prefer_dark = 1, prefer_light = 2;

TEST(ColorSchemeDecision, ForcedThemeThenPortalThenToolkitSettings)
{
    struct Case {
        const char* what;
        ThemeFacts facts;
        ColorScheme expected;
    };
    // A row names just the facts it needs, and the rest keep their defaults. In the last row the
    // forced name `Adwaita` gives light although the preference, the theme name and the portal all
    // say dark.
    const std::vector<Case> cases{
        {"nothing known", {}, ColorScheme::light},
        {"toolkit prefers dark", {.prefers_dark = true, .name = "Adwaita"}, ColorScheme::dark},
        {"dark theme name", {.name = "Adwaita-dark"}, ColorScheme::dark},
        {"portal dark over light settings", {.name = "Adwaita", .portal_color_scheme = prefer_dark}, ColorScheme::dark},
        {"portal light over a dark preference",
         {.prefers_dark = true, .portal_color_scheme = prefer_light},
         ColorScheme::light},
        {"portal light over a dark name",
         {.name = "Arc-Dark", .portal_color_scheme = prefer_light},
         ColorScheme::light},
        {"portal without preference leaves it to the toolkit",
         {.prefers_dark = true, .portal_color_scheme = no_preference},
         ColorScheme::dark},
        {"portal without preference, light toolkit", {.portal_color_scheme = no_preference}, ColorScheme::light},
        {"unknown portal value counts as no preference",
         {.name = "Yaru-dark", .portal_color_scheme = 7},
         ColorScheme::dark},
        {"forced dark theme over a light portal",
         {.forced_name = "Adwaita:dark", .portal_color_scheme = prefer_light},
         ColorScheme::dark},
        {"forced light theme over everything dark",
         {.prefers_dark = true, .name = "Adwaita-dark", .forced_name = "Adwaita", .portal_color_scheme = prefer_dark},
         ColorScheme::light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hull::decide_color_scheme(c.facts), c.expected);
    }
}

TEST(ColorSchemeDecision, ThemeNamesThatSayDark)
{
    // The word counts as a whole part of the name, in any letter case and at any position:
    // `Arc-Dark-solid` is dark, while `Darkly` and `Solarized-darker` are not.
    const std::vector<std::pair<std::string_view, bool>> cases{
        {"Adwaita", false},
        {"Adwaita-dark", true},
        {"Arc-Dark", true},
        {"Yaru-blue-dark", true},
        {"Adwaita:dark", true},
        {"Arc_DARK", true},
        {"Arc-Dark-solid", true},
        {"Darkly", false},
        {"Solarized-darker", false},
        {"dark", true},
        {"", false},
        {"-", false},
    };
    for (const auto& [name, dark] : cases) {
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(hull::theme_name_says_dark(name), dark);
    }
}

TEST(ColorSchemeDecision, LightCounterpartDropsATrailingDarkVariant)
{
    // The dark part must come last, and a name must remain once it and its separator are gone:
    // `Yaru-blue-dark` gives `Yaru-blue`, `-dark` gives nothing.
    const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases{
        {"Adwaita-dark", "Adwaita"},
        {"Arc_Dark", "Arc"},
        {"Yaru-blue-dark", "Yaru-blue"},
        {"Adwaita:dark", "Adwaita"},
        {"Adwaita", std::nullopt},
        {"Arc-Dark-solid", std::nullopt},
        {"dark", std::nullopt},
        {"-dark", std::nullopt},
        {"Solarized-darker", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(hull::light_counterpart(name), expected);
    }
}

} // namespace
