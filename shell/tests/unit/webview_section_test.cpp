/*
 * Checks hull::WebviewSection against a FakeBackend whose windows are filled in by hand. Each
 * request goes through the `call` helper, which names "main" as the caller unless told otherwise,
 * and the test reads the JSON answer or the actions the backend recorded. Sizes and positions are
 * expected in physical pixels, that is, the window's figures times the device scale.
 */
#include "fake_backend.hpp"
#include "hull/sections/webview.hpp"
#include "section_call.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

using hull::testing::call;
using hull::testing::FakeBackend;
using hull::testing::Outcome;

TEST(WebviewSection, AnswersForTheWebviewThatFillsEachWindow)
{
    FakeBackend backend;
    backend.windows["main"] = {.x = 40,
                               .y = 30,
                               .width = 1000,
                               .height = 700,
                               .webview_width = 1000,
                               .webview_height = 700,
                               .scale = {.device = 2}};
    hull::WebviewSection section(backend);

    EXPECT_EQ(call(section, "get_all_webviews", {}).answer->value,
              hull::Json::parse(R"([{"label": "main", "windowLabel": "main"}])"));
    // The window stands at 40, 30 but the answer is 0, 0: the position is relative to the window.
    // Without a label the caller's own web view is meant.
    EXPECT_EQ(call(section, "webview_position", {}).answer->value, (hull::Json{{"x", 0}, {"y", 0}}));
    // 1000 x 700 at device scale 2 gives 2000 x 1400.
    EXPECT_EQ(call(section, "webview_size", {{"label", "main"}}).answer->value,
              (hull::Json{{"width", 2000}, {"height", 1400}}));
    for (std::string_view command : {"webview_position", "webview_size", "internal_toggle_devtools"}) {
        SCOPED_TRACE(command);
        const Outcome outcome = call(section, command, {{"label", "ghost"}});
        EXPECT_FALSE(outcome.answer->ok);
        EXPECT_EQ(outcome.answer->value, "webview not found: no webview is labelled `ghost`");
    }
    // The section has no row of this name, so the call is left unhandled instead of being answered
    // with an error.
    EXPECT_FALSE(call(section, "set_webview_size", {}).handled);
}

// The web view's size is its own, the page's: the menu bar takes its height from the window's.
TEST(WebviewSection, PlacesTheWebviewBelowTheMenuBarOfItsWindow)
{
    FakeBackend backend;
    backend.windows["main"] = {.width = 1000,
                               .height = 700,
                               .webview_y = 25,
                               .webview_width = 1000,
                               .webview_height = 675,
                               .scale = {.device = 2, .page_zoom = 1.25}};
    hull::WebviewSection section(backend);
    // 25 * 2 = 50 and 675 * 2 = 1350: the page zoom of 1.25 plays no part in either answer.
    EXPECT_EQ(call(section, "webview_position", {}).answer->value, (hull::Json{{"x", 0}, {"y", 50}}));
    EXPECT_EQ(call(section, "webview_size", {}).answer->value, (hull::Json{{"width", 2000}, {"height", 1350}}));
}

TEST(WebviewSection, TogglesTheInspectorOnlyWhereDeveloperExtrasAreOn)
{
    FakeBackend backend;
    backend.windows["main"] = {.devtools = false};
    backend.windows["debug"] = {.devtools = true};
    hull::WebviewSection section(backend);

    const Outcome refused = call(section, "internal_toggle_devtools", {});
    EXPECT_FALSE(refused.answer->ok);
    EXPECT_EQ(refused.answer->value,
              "the web inspector of `main` cannot be opened: developer extras are switched off for this webview");
    // The refusal comes before any action reaches the backend.
    EXPECT_TRUE(backend.performed.empty());

    // No label is given, so the caller "debug" decides which web view is meant.
    EXPECT_TRUE(call(section, "internal_toggle_devtools", {}, "debug").answer->ok);
    const std::vector<std::pair<std::string, hull::WindowAction>> expected{
        {"debug", hull::WindowAction::toggle_devtools}};
    // Comparing the whole list also shows that the refused call added nothing.
    EXPECT_EQ(backend.performed, expected);
}

} // namespace
