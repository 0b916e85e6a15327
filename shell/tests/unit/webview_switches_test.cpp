/*
 * Checks how hull::webview_switches derives a web view's settings from the application's and the
 * window's configuration, and how the autoplay argument is recognised. One test reads vorn's real
 * configuration, so a change to its inspector or autoplay settings shows up here.
 */
#include "hull/webview/webview_switches.hpp"
#include "vorn/config.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(WebviewSwitches, DevtoolsFollowTheWindowsConfiguration)
{
    const hull::Config config{};
    for (bool devtools : {false, true}) {
        const hull::WindowConfig window{.label = "main", .devtools = devtools};
        EXPECT_EQ(hull::webview_switches(config, window).devtools, devtools);
    }
}

TEST(WebviewSwitches, VornsConfigurationKeepsTheInspectorOffAndAllowsAutoplay)
{
    const hull::Config config = vorn::configuration();
    // Takes the first configured window, so the configuration must hold at least one.
    const hull::WebviewSwitches switches = hull::webview_switches(config, config.windows[0]);
    EXPECT_FALSE(switches.devtools);
    EXPECT_TRUE(switches.autoplay);
}

TEST(WebviewSwitches, AutoplayOnlyForTheWholeArgument)
{
    struct Case {
        std::string_view arguments;
        bool autoplay;
    };
    // The argument counts only as a complete word between spaces. The last three rows hold its
    // full text with something attached before or after it, and must not match.
    const std::vector<Case> cases{
        {"--autoplay-policy=no-user-gesture-required", true},
        {"--disable-features=a,b --autoplay-policy=no-user-gesture-required", true},
        {"--autoplay-policy=no-user-gesture-required --disable-features=a", true},
        {"", false},
        {"--autoplay-policy=user-gesture-required", false},
        {"--autoplay-policy=no-user-gesture-required-not", false},
        {"x--autoplay-policy=no-user-gesture-required", false},
        {"--disable-features=--autoplay-policy=no-user-gesture-required", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(hull::allows_autoplay_without_gesture(c.arguments), c.autoplay);
    }
}

} // namespace
