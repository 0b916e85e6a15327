/*
 * Drives the window service against a fake platform that keeps windows in a map and logs the
 * actions it is asked to perform. Each test fills the map by hand, sends commands through the
 * helper `call`, then checks the answer, the log or both. The log shows what reached the platform,
 * so a command can be seen to succeed and still do nothing.
 */
#include "hull/window_service.hpp"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// A backend with windows that exist only as records of what was done to them.
class FakePlatform final : public hull::Platform {
public:
    // The transparent comparator `std::less<>` lets `find` and `contains` take a `string_view`
    // without building a string first.
    std::map<std::string, hull::WindowFacts, std::less<>> windows;
    // Kept in call order, and only for labels found in `windows`.
    std::vector<std::pair<std::string, hull::WindowAction>> performed;

    hull::Status create_window(const hull::WindowConfig&, hull::WebviewSetup) override { return hull::Ok{}; }
    void run(std::function<void()>) override {}
    void quit() override {}
    std::optional<hull::WindowFacts> window_facts(std::string_view label) override
    {
        const auto it = windows.find(label);
        return it == windows.end() ? std::nullopt : std::optional(it->second);
    }
    bool perform(std::string_view label, hull::WindowAction action) override
    {
        // Returns before the log is touched, so an action on an unknown label leaves no record.
        if (!windows.contains(label))
            return false;
        performed.emplace_back(std::string(label), action);
        return true;
    }
    hull::Status open_url(std::string_view) override { return hull::Ok{}; }
    hull::Status reveal_in_file_manager(const std::vector<std::string>&) override { return hull::Ok{}; }
};

// `handled` is what the service returned and `answer` what it sent; a command it does not take
// leaves `handled` false.
struct Outcome {
    bool handled = false;
    std::optional<hull::Answer> answer;
};

Outcome call(hull::WindowService& service, std::string_view command, hull::Json args, std::string caller = "main")
{
    Outcome outcome;
    // The lambda writes into the local `outcome`, so the answer has to arrive before `call`
    // returns.
    hull::Responder responder([&](hull::Answer answer) { outcome.answer = std::move(answer); });
    // The invocation carries the full name, such as `plugin:window|minimize`, while `handle` is
    // given the bare `minimize`.
    const hull::Invocation invocation{"plugin:window|" + std::string(command), std::move(args), {caller, caller, ""}};
    outcome.handled = service.handle(command, invocation, responder);
    return outcome;
}

TEST(WindowService, ActsOnTheLabelledWindowOrTheCallersOwn)
{
    FakePlatform platform;
    platform.windows["main"] = {.resizable = true};
    platform.windows["other"] = {.resizable = true};
    hull::WindowService service(platform);

    EXPECT_TRUE(call(service, "minimize", {{"label", "other"}}).answer->ok);
    EXPECT_TRUE(call(service, "toggle_maximize", {{"label", "main"}}).answer->ok);
    EXPECT_TRUE(call(service, "close", hull::Json::object()).answer->ok);
    // With no label in the arguments the caller decides: this call comes from `other`, so `other`
    // is dragged.
    EXPECT_TRUE(call(service, "start_dragging", hull::Json::object(), "other").answer->ok);

    const std::vector<std::pair<std::string, hull::WindowAction>> expected{
        {"other", hull::WindowAction::minimize},
        {"main", hull::WindowAction::toggle_maximize},
        {"main", hull::WindowAction::close},
        {"other", hull::WindowAction::start_dragging},
    };
    EXPECT_EQ(platform.performed, expected);
}

TEST(WindowService, RefusesALabelThatNamesNoWindowAndChangesNothing)
{
    FakePlatform platform;
    platform.windows["main"] = {};
    hull::WindowService service(platform);
    // The list mixes actions with a query, `is_maximized`, as both must refuse an unknown label
    // with the same text.
    for (std::string_view command : {"minimize", "toggle_maximize", "internal_toggle_maximize", "close",
                                     "start_dragging", "is_maximized"}) {
        SCOPED_TRACE(command);
        const Outcome outcome = call(service, command, {{"label", "ghost"}});
        ASSERT_TRUE(outcome.handled);
        // Stops the test here if no answer came, since the next lines dereference the optional.
        ASSERT_TRUE(outcome.answer.has_value());
        EXPECT_FALSE(outcome.answer->ok);
        EXPECT_EQ(outcome.answer->value, "window not found: no window is labelled `ghost`");
    }
    EXPECT_TRUE(platform.performed.empty());
}

TEST(WindowService, InternalToggleMaximizeActsOnlyOnResizableWindows)
{
    FakePlatform platform;
    platform.windows["fixed"] = {.resizable = false};
    platform.windows["main"] = {.resizable = true};
    hull::WindowService service(platform);

    // A window of fixed size still gets an ok answer; only the empty log shows that nothing was
    // done.
    EXPECT_TRUE(call(service, "internal_toggle_maximize", hull::Json::object(), "fixed").answer->ok);
    EXPECT_TRUE(platform.performed.empty());
    EXPECT_TRUE(call(service, "internal_toggle_maximize", hull::Json::object(), "main").answer->ok);
    ASSERT_EQ(platform.performed.size(), 1u);
    EXPECT_EQ(platform.performed[0].second, hull::WindowAction::toggle_maximize);
}

TEST(WindowService, AnswersQueriesFromTheWindowsState)
{
    FakePlatform platform;
    platform.windows["main"] = {.title = "Vorn", .x = 10, .y = 20, .width = 1000, .height = 700,
                                .scale_factor = 2, .maximized = true};
    hull::WindowService service(platform);
    EXPECT_EQ(call(service, "title", {}).answer->value, "Vorn");
    EXPECT_EQ(call(service, "is_maximized", {}).answer->value, true);
    // Sizes and positions are answered multiplied by the scale factor: 1000 by 700 at 2 gives 2000
    // by 1400, and the position 10, 20 gives 20, 40.
    EXPECT_EQ(call(service, "inner_size", {}).answer->value, (hull::Json{{"width", 2000}, {"height", 1400}}));
    EXPECT_EQ(call(service, "outer_position", {}).answer->value, (hull::Json{{"x", 20}, {"y", 40}}));
    // The service answers `title` but leaves `set_title` unhandled.
    EXPECT_FALSE(call(service, "set_title", {{"title", "x"}}).handled);
}

} // namespace
