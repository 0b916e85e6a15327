#include "fake_backend.hpp"
#include "hull/webview/crash_budget.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};

    hull::CrashBudget::Clock reader()
    {
        return [this] { return now; };
    }
};

TEST(CrashBudget, AllowsThreeReloadsWithinThirtySecondsOfTheFirstCrash)
{
    FakeClock clock;
    hull::CrashBudget budget(clock.reader());
    struct Step {
        std::chrono::milliseconds after; // since the previous crash
        bool reload;
    };
    const std::vector<Step> steps{
        {0s, true},
        {10s, true},
        {10s, true},
        {9s, false}, // the fourth within 29 s of the first
        {1s, false}, // 30 s after the first: still inside the window
        {1ms, true}, // just past it: a new run of crashes begins here
        {29s, true}, // the second of the new run
        {2s, true},  // a third run starts: 31 s after the new run's first
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("crash " + std::to_string(i + 1));
        clock.now += steps[i].after;
        EXPECT_EQ(budget.spend(), steps[i].reload);
    }
}

TEST(CrashBudget, ReloadsTheWindowUntilTheBudgetIsSpentAndSaysSo)
{
    FakeClock clock;
    hull::testing::FakeBackend backend;
    const auto on_crash = hull::reload_after_crash(backend, "main", hull::CrashBudget(clock.reader()));

    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i)
        on_crash();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(backend.reloaded, (std::vector<std::string>{"main", "main", "main"}));
    const std::string reloading = "hull: the web process of window `main` ended; reloading the page\n";
    EXPECT_EQ(said,
              reloading + reloading + reloading +
                  "hull: the web process of window `main` keeps ending; not reloading again\n");
}

} // namespace
