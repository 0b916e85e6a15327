/*
 * Checks hull::WindowSection, which answers window commands from the page, against a FakeBackend.
 * A test fills in windows, monitors, cursor or theme, sends a command through `call`, then
 * compares the JSON answer or the list of actions performed. The backend works in the toolkit's
 * pixels while the answers are in physical pixels, so much of the file traces that conversion. The
 * section looks at the backend anew for each call, which lets tests change the state between
 * calls.
 */
#include "fake_backend.hpp"
#include "hull/sections/window.hpp"
#include "section_call.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

using hull::testing::FakeBackend;

using hull::testing::call;
using hull::testing::Outcome;

TEST(WindowSection, ActsOnTheLabelledWindowOrTheCallersOwn)
{
    FakeBackend backend;
    backend.windows["main"] = {.resizable = true};
    backend.windows["other"] = {.resizable = true};
    hull::WindowSection section(backend);

    EXPECT_TRUE(call(section, "minimize", {{"label", "other"}}).answer->ok);
    EXPECT_TRUE(call(section, "toggle_maximize", {{"label", "main"}}).answer->ok);
    // Neither a label nor a caller is given, so the helper's default caller "main" is the window
    // to close.
    EXPECT_TRUE(call(section, "close", hull::Json::object()).answer->ok);
    // The caller is "other" and there is no label, so the action must fall on "other".
    EXPECT_TRUE(call(section, "start_dragging", hull::Json::object(), "other").answer->ok);

    const std::vector<std::pair<std::string, hull::WindowAction>> expected{
        {"other", hull::WindowAction::minimize},
        {"main", hull::WindowAction::toggle_maximize},
        {"main", hull::WindowAction::close},
        {"other", hull::WindowAction::start_dragging},
    };
    // Order counts as well: one action per call, in the order of the calls.
    EXPECT_EQ(backend.performed, expected);
}

TEST(WindowSection, RefusesALabelThatNamesNoWindowAndChangesNothing)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    hull::WindowSection section(backend);
    // The list mixes actions with a query, `is_maximized`, since both must look up the label
    // before doing anything else.
    for (std::string_view command :
         {"minimize", "toggle_maximize", "internal_toggle_maximize", "close", "start_dragging", "is_maximized"}) {
        SCOPED_TRACE(command);
        const Outcome outcome = call(section, command, {{"label", "ghost"}});
        // These two checks stop the test before the optional answer is read below.
        ASSERT_TRUE(outcome.handled);
        ASSERT_TRUE(outcome.answer.has_value());
        EXPECT_FALSE(outcome.answer->ok);
        EXPECT_EQ(outcome.answer->value, "window not found: no window is labelled `ghost`");
    }
    EXPECT_TRUE(backend.performed.empty());
}

TEST(WindowSection, InternalToggleMaximizeActsOnlyOnResizableWindows)
{
    FakeBackend backend;
    backend.windows["fixed"] = {.resizable = false};
    backend.windows["main"] = {.resizable = true};
    hull::WindowSection section(backend);

    // A window that cannot be resized still gets a successful answer; the request is just not
    // carried out.
    EXPECT_TRUE(call(section, "internal_toggle_maximize", hull::Json::object(), "fixed").answer->ok);
    EXPECT_TRUE(backend.performed.empty());
    EXPECT_TRUE(call(section, "internal_toggle_maximize", hull::Json::object(), "main").answer->ok);
    // Guards the index below, and shows that of the two calls only the one for the resizable
    // window took effect.
    ASSERT_EQ(backend.performed.size(), 1u);
    EXPECT_EQ(backend.performed[0].second, hull::WindowAction::toggle_maximize);
}

TEST(WindowSection, AnswersQueriesFromTheWindowsState)
{
    FakeBackend backend;
    backend.windows["main"] = {.title = "Vorn", .maximized = true};
    hull::WindowSection section(backend);
    EXPECT_EQ(call(section, "title", {}).answer->value, "Vorn");
    EXPECT_EQ(call(section, "is_maximized", {}).answer->value, true);
    // There is no row for changing the title, so the call is not handled at all.
    EXPECT_FALSE(call(section, "set_title", {{"title", "x"}}).handled);
}

// The window's toolkit pixels times the device scale are physical pixels; the page zoom is already in
// the toolkit's pixels (the window was made larger for it) and only adds to the scale factor.
TEST(WindowSection, AnswersSizesInPhysicalPixelsAndTheScaleOfThePage)
{
    struct Case {
        const char* desktop;
        hull::WindowFacts window;
        double scale_factor;
        hull::Json size, position;
    };
    // The scale factor is device scale times page zoom, while sizes and positions take the device
    // scale alone. In the last row 1500 * 2 = 3000 and 2 * 1.5 = 3.0. Dividing each size by its
    // scale factor leads back to 1000 x 700 in all the rows.
    const std::vector<Case> cases{
        {"100 %",
         {.x = 10, .y = 20, .width = 1000, .height = 700},
         1.0,
         {{"width", 1000}, {"height", 700}},
         {{"x", 10}, {"y", 20}}},
        {"GDK_SCALE=2",
         {.x = 10, .y = 20, .width = 1000, .height = 700, .scale = {.device = 2}},
         2.0,
         {{"width", 2000}, {"height", 1400}},
         {{"x", 20}, {"y", 40}}},
        {"Xft.dpi 120",
         {.x = 10, .y = 20, .width = 1250, .height = 875, .scale = {.page_zoom = 1.25}},
         1.25,
         {{"width", 1250}, {"height", 875}},
         {{"x", 10}, {"y", 20}}},
        {"Xft.dpi 144",
         {.x = 10, .y = 20, .width = 1500, .height = 1050, .scale = {.page_zoom = 1.5}},
         1.5,
         {{"width", 1500}, {"height", 1050}},
         {{"x", 10}, {"y", 20}}},
        {"GDK_SCALE=2, Xft.dpi 144",
         {.x = 10, .y = 20, .width = 1500, .height = 1050, .scale = {.device = 2, .page_zoom = 1.5}},
         3.0,
         {{"width", 3000}, {"height", 2100}},
         {{"x", 20}, {"y", 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        FakeBackend backend;
        backend.windows["main"] = c.window;
        hull::WindowSection section(backend);
        EXPECT_EQ(call(section, "scale_factor", {}).answer->value, c.scale_factor);
        // Inner and outer queries share one expected value, so the section must answer both alike.
        for (const char* query : {"inner_size", "outer_size"})
            EXPECT_EQ(call(section, query, {}).answer->value, c.size) << query;
        for (const char* query : {"inner_position", "outer_position"})
            EXPECT_EQ(call(section, query, {}).answer->value, c.position) << query;
    }
}

// Two monitors side by side: a plain one on the left with a panel along its top, and one at twice
// the scale on its right, whose physical pixels start at twice its logical position.
std::vector<hull::MonitorFacts> two_monitors()
{
    // The panel takes 32 pixels at the top of the left monitor, leaving 1080 - 32 = 1048 for the
    // work area. Bounds are in the toolkit's pixels, where the two monitors touch at x = 1920.
    return {
        {.name = "DP-1",
         .bounds = {0, 0, 1920, 1080},
         .work_area = {0, 32, 1920, 1048},
         .scale = {.device = 1},
         .primary = true},
        {.name = "", .bounds = {1920, 0, 1280, 720}, .work_area = {1920, 0, 1280, 720}, .scale = {.device = 2}},
    };
}

// The expected descriptions are constants shared by several tests; a test that needs another scale
// factor changes a copy.
const hull::Json left_monitor = hull::Json::parse(R"({"name": "DP-1", "scaleFactor": 1.0,
    "position": {"x": 0, "y": 0}, "size": {"width": 1920, "height": 1080},
    "workArea": {"position": {"x": 0, "y": 32}, "size": {"width": 1920, "height": 1048}}})");
// An empty monitor name is answered as null. With scale 2 the position 1920 becomes 3840 and the
// size 1280 x 720 becomes 2560 x 1440.
const hull::Json right_monitor = hull::Json::parse(R"({"name": null, "scaleFactor": 2.0,
    "position": {"x": 3840, "y": 0}, "size": {"width": 2560, "height": 1440},
    "workArea": {"position": {"x": 3840, "y": 0}, "size": {"width": 2560, "height": 1440}}})");

TEST(WindowSection, DescribesTheMonitorsInPhysicalPixels)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    backend.monitor_list = two_monitors();
    hull::WindowSection section(backend);

    EXPECT_EQ(call(section, "available_monitors", {}).answer->value, hull::Json::array({left_monitor, right_monitor}));
    EXPECT_EQ(call(section, "primary_monitor", {}).answer->value, left_monitor);
    // With no monitor marked as primary the answer is null; the first in the list is not taken
    // instead.
    backend.monitor_list[0].primary = false;
    EXPECT_EQ(call(section, "primary_monitor", {}).answer->value, nullptr);
    backend.monitor_list.clear();
    EXPECT_EQ(call(section, "available_monitors", {}).answer->value, hull::Json::array());
}

// A desktop at 150 % on X11 states 144 dots per inch: monitors keep their pixels, and the scale factor
// a window on them has is 1.5.
TEST(WindowSection, AMonitorsScaleFactorHoldsThePageZoom)
{
    FakeBackend backend;
    backend.monitor_list = two_monitors();
    for (hull::MonitorFacts& monitor : backend.monitor_list)
        monitor.scale.page_zoom = 1.5;
    hull::WindowSection section(backend);
    hull::Json left = left_monitor, right = right_monitor;
    // Only the scale factor differs from the shared descriptions: 1 * 1.5 and 2 * 1.5. Positions,
    // sizes and work areas stay as they were.
    left["scaleFactor"] = 1.5;
    right["scaleFactor"] = 3.0;
    EXPECT_EQ(call(section, "available_monitors", {}).answer->value, hull::Json::array({left, right}));
    // 3840 is the right monitor's edge by device scale alone. If the zoom were counted too, that
    // edge would lie at 1920 * 3 = 5760 and the point would miss it.
    EXPECT_EQ(call(section, "monitor_from_point", {{"x", 3840}, {"y", 0}}).answer->value, right);
    // 2000 * 2 = 4000: the zoom does not move the cursor either.
    backend.cursor = hull::Point{2000, 10};
    EXPECT_EQ(call(section, "cursor_position", {}).answer->value, (hull::Json{{"x", 4000}, {"y", 20}}));
}

TEST(WindowSection, TheCurrentMonitorShowsTheLargestPartOfTheWindow)
{
    FakeBackend backend;
    backend.monitor_list = two_monitors();
    hull::WindowSection section(backend);
    struct Case {
        hull::WindowFacts window;
        hull::Json expected;
    };
    // The monitor with the larger overlap wins, measured in the toolkit's pixels. The fourth
    // window starts at y = 720, exactly where the right monitor ends, and at x = 1920, where the
    // left one ends: touching an edge is no overlap, so the answer is null.
    const std::vector<Case> cases{
        {{.x = 100, .y = 100, .width = 1000, .height = 700}, left_monitor},
        {{.x = 1700, .y = 0, .width = 400, .height = 300}, left_monitor},  // 220 px left, 180 px right
        {{.x = 1800, .y = 0, .width = 400, .height = 300}, right_monitor}, // 120 px left, 280 px right
        {{.x = 1920, .y = 720, .width = 100, .height = 100}, nullptr},     // below the right monitor
        {{.x = -500, .y = -500, .width = 100, .height = 100}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << "," << c.window.y << " " << c.window.width << "x"
                                        << c.window.height);
        backend.windows["main"] = c.window;
        EXPECT_EQ(call(section, "current_monitor", {}).answer->value, c.expected);
    }
    EXPECT_EQ(call(section, "current_monitor", {{"label", "ghost"}}).answer->value,
              "window not found: no window is labelled `ghost`");
}

// Under Wayland the window's place is its own corner, which says nothing of the monitor: the monitor
// is the one the compositor names.
TEST(WindowSection, AnUnplacedWindowIsOnTheMonitorTheDesktopNames)
{
    FakeBackend backend;
    backend.monitor_list = two_monitors();
    hull::WindowSection section(backend);
    // `shown_on` is an index into the monitor list. -1 and 2 lie outside the two entries and give
    // null.
    const std::vector<std::pair<int, hull::Json>> cases{
        {1, right_monitor}, {0, left_monitor}, {-1, nullptr}, {2, nullptr}};
    for (const auto& [shown_on, expected] : cases) {
        SCOPED_TRACE(shown_on);
        // With `placed` false the overlap must not be used: a window of this size at 0, 0 would
        // cover only the left monitor, yet index 1 has to give the right one.
        backend.windows["main"] = {.width = 1000, .height = 700, .placed = false, .shown_on = shown_on};
        EXPECT_EQ(call(section, "current_monitor", {}).answer->value, expected);
        EXPECT_EQ(call(section, "inner_position", {}).answer->value, (hull::Json{{"x", 0}, {"y", 0}}));
    }
}

TEST(WindowSection, FindsTheMonitorAtAPhysicalPoint)
{
    FakeBackend backend;
    backend.monitor_list = two_monitors();
    hull::WindowSection section(backend);
    struct Case {
        hull::Json args;
        bool ok;
        hull::Json expected;
    };
    // The physical ranges exclude their far edge: the left monitor covers x from 0 up to 1920, the
    // right one from 3840 up to 3840 + 2560 = 6400. Scaling each monitor by its own factor leaves
    // a gap between them. A point on no monitor is a successful null, whereas a missing or
    // non-numeric coordinate is an error.
    const std::vector<Case> cases{
        {{{"x", 0}, {"y", 0}}, true, left_monitor},
        {{{"x", 1919.5}, {"y", 1079}}, true, left_monitor},
        {{{"x", 1920}, {"y", 0}}, true, nullptr}, // past the left one, short of the right one's 3840
        {{{"x", 3840}, {"y", 0}}, true, right_monitor},
        {{{"x", 6399}, {"y", 1439}}, true, right_monitor},
        {{{"x", 6400}, {"y", 0}}, true, nullptr},
        {{{"x", -1}, {"y", 0}}, true, nullptr},
        {{{"x", 10}},
         false,
         "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing "
         "required key y"},
        {{{"x", "10"}, {"y", 0}},
         false,
         "invalid args `x` for command `monitor_from_point`: invalid type: string "
         "\"10\", expected f64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const Outcome outcome = call(section, "monitor_from_point", c.args);
        ASSERT_TRUE(outcome.answer.has_value());
        EXPECT_EQ(outcome.answer->ok, c.ok);
        EXPECT_EQ(outcome.answer->value, c.expected);
    }
}

TEST(WindowSection, ReportsTheCursorInThePhysicalPixelsOfItsMonitor)
{
    FakeBackend backend;
    backend.monitor_list = two_monitors();
    hull::WindowSection section(backend);

    backend.cursor = hull::Point{100, 50};
    EXPECT_EQ(call(section, "cursor_position", {}).answer->value, (hull::Json{{"x", 100}, {"y", 50}}));
    // This point lies on the right monitor, so both coordinates are multiplied by its scale of 2.
    // The result agrees with that monitor's physical origin: 3840 + 80 * 2 = 4000.
    backend.cursor = hull::Point{2000, 10};
    EXPECT_EQ(call(section, "cursor_position", {}).answer->value, (hull::Json{{"x", 4000}, {"y", 20}}));
    // An absent cursor is answered with an error, not with null or 0, 0.
    backend.cursor.reset();
    const Outcome none = call(section, "cursor_position", {});
    EXPECT_FALSE(none.answer->ok);
    EXPECT_EQ(none.answer->value, "the cursor position is not known: the display has no pointer");
}

TEST(WindowSection, ThemeIsDarkByPreferenceOrByTheThemesName)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    hull::WindowSection section(backend);
    // The preference is enough on its own. Otherwise the name must end in "dark" as a separate
    // word after "-" or ":", in either case of letters: "Arc-Dark" counts, while "Darkly" and
    // "Solarized-darker" only contain the letters.
    const std::vector<std::pair<hull::ThemeFacts, std::string>> cases{
        {{false, "Adwaita"}, "light"},
        {{true, "Adwaita"}, "dark"},
        {{false, "Adwaita-dark"}, "dark"},
        {{false, "Arc-Dark"}, "dark"},
        {{false, "Yaru-blue-dark"}, "dark"},
        {{false, "Adwaita:dark"}, "dark"},
        {{false, "Darkly"}, "light"},
        {{false, "Solarized-darker"}, "light"},
        {{false, ""}, "light"},
    };
    for (const auto& [facts, expected] : cases) {
        SCOPED_TRACE(facts.name + (facts.prefers_dark ? " preferring dark" : ""));
        backend.theme_facts = facts;
        EXPECT_EQ(call(section, "theme", {}).answer->value, expected);
    }
}

TEST(WindowSection, ListsTheOpenWindows)
{
    FakeBackend backend;
    hull::WindowSection section(backend);
    // The calling label "main" is not open yet; this command needs no such window and answers with
    // an empty list.
    EXPECT_EQ(call(section, "get_all_windows", {}).answer->value, hull::Json::array());
    backend.windows["main"] = {};
    backend.windows["about"] = {};
    // "main" was added first but comes second: the expected list is in order of label, not of
    // opening.
    EXPECT_EQ(call(section, "get_all_windows", {}).answer->value, (hull::Json{"about", "main"}));
}

} // namespace
