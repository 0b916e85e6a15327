// Deferred work on GLib's main loop: a task runs once and is released, a task whose owner went first
// never runs, and a signal task runs each time the signal comes while its owner lives.

#include "hull/gtk/main_loop.hpp"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

using hull::gtk::OwnedSources;
using hull::gtk::run_when_idle;

// Runs the default main context until nothing is left to do at once.
void drain_main_loop()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Runs the default main context until `done` holds or a second has passed.
template <typename Done>
void run_main_loop_until(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
}

TEST(RunWhenIdle, RunsOnceFromTheLoopAndReleasesWhatTheTaskHeld)
{
    auto held = std::make_shared<int>(0);
    run_when_idle([held] { ++*held; });
    EXPECT_EQ(*held, 0) << "ran inside the call";
    EXPECT_EQ(held.use_count(), 2);
    drain_main_loop();
    drain_main_loop();
    EXPECT_EQ(*held, 1);
    EXPECT_EQ(held.use_count(), 1) << "the loop kept the task after it ran";
}

TEST(OwnedSources, TasksStillWaitingWhenTheOwnerGoesNeverRunAndAreReleased)
{
    auto held = std::make_shared<int>(0);
    {
        OwnedSources sources;
        sources.run_when_idle([held] { ++*held; });
        sources.run_when_idle([held] { ++*held; }, G_PRIORITY_HIGH);
    }
    EXPECT_EQ(held.use_count(), 1);
    drain_main_loop();
    EXPECT_EQ(*held, 0);
}

TEST(OwnedSources, RunsASignalTaskEachTimeTheSignalComesUntilTheOwnerGoes)
{
    int received = 0;
    {
        OwnedSources sources;
        sources.on_unix_signal(SIGUSR1, [&received] { ++received; });
        std::raise(SIGUSR1);
        run_main_loop_until([&] { return received == 1; });
        std::raise(SIGUSR1);
        run_main_loop_until([&] { return received == 2; });
    }
    EXPECT_EQ(received, 2);
    drain_main_loop();
    EXPECT_FALSE(g_main_context_pending(nullptr)) << "a source outlived its owner";
}

} // namespace
