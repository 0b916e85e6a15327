// The worker pool: how many jobs run at once, the order they start in, what a stopped pool and a page
// that goes drop, and what a job or its main-thread step that throws reports.

#include "hull/base/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A main loop of the test's own: tasks posted from any thread, run when the test drains it.
struct TestLoop {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;

    void post(std::function<void()> task)
    {
        {
            const std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        posted.notify_all();
    }
    // Waits until `count` tasks wait to run (false after 10 s).
    bool wait_for(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return posted.wait_for(lock, std::chrono::seconds(10), [&] { return tasks.size() >= count; });
    }
    void run_one()
    {
        std::function<void()> task;
        {
            const std::lock_guard lock(mutex);
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task();
    }
};

TEST(WorkerPool, RunsJobsInTurnAFewAtATimeAndHoldsNoMoreResultsThanThreads)
{
    TestLoop loop;
    hull::WorkerPool pool([&](std::function<void()> task) { loop.post(std::move(task)); }, 2);

    std::atomic<int> running = 0;
    std::atomic<int> most_running = 0;
    std::mutex order_mutex;
    std::vector<int> started;
    std::vector<int> finished;
    for (int job = 0; job < 6; ++job) {
        pool.submit([&, job]() -> hull::MainThreadStep {
            {
                const std::lock_guard lock(order_mutex);
                started.push_back(job);
            }
            const int now = ++running;
            most_running = std::max(most_running.load(), now);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --running;
            return [&finished, job] { finished.push_back(job); };
        });
    }
    // Two jobs finish and hand back their results; the other four wait, as the results are not taken.
    ASSERT_TRUE(loop.wait_for(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        const std::lock_guard lock(order_mutex);
        EXPECT_EQ(started, (std::vector<int>{0, 1}));
    }
    EXPECT_EQ(loop.tasks.size(), 2u);
    // Each result taken on the main thread lets one more job start.
    while (finished.size() < 6) {
        ASSERT_TRUE(loop.wait_for(1));
        loop.run_one();
    }
    EXPECT_LE(most_running.load(), 2);
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "jobs start in the order they were given";
}

TEST(WorkerPool, StoppedDropsWaitingJobsAndResultsNotYetTaken)
{
    TestLoop loop;
    bool stepped = false;
    {
        hull::WorkerPool pool([&](std::function<void()> task) { loop.post(std::move(task)); }, 1);
        for (int job = 0; job < 3; ++job)
            pool.submit([&]() -> hull::MainThreadStep { return [&] { stepped = true; }; });
        ASSERT_TRUE(loop.wait_for(1));
    }
    // The pool has gone: its one posted result does nothing, and the jobs behind it never ran.
    while (!loop.tasks.empty())
        loop.run_one();
    EXPECT_FALSE(stepped);
}

TEST(WorkerPool, AJobOrStepThatThrowsAnswersThroughItsFailureAndThePoolGoesOn)
{
    TestLoop loop;
    hull::WorkerPool pool([&](std::function<void()> task) { loop.post(std::move(task)); }, 1);
    std::vector<std::string> reports;
    const auto failed = [&](const std::string& why) { reports.push_back(why); };
    pool.submit([]() -> hull::MainThreadStep { throw std::bad_alloc(); }, "main", failed);
    pool.submit(
        []() -> hull::MainThreadStep { return [] { throw std::runtime_error("no more handles"); }; }, "main", failed);
    pool.submit([]() -> hull::MainThreadStep { throw 42; }, "main", failed);
    bool stepped = false;
    pool.submit([&]() -> hull::MainThreadStep { return [&] { stepped = true; }; }, "main", failed);
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(loop.wait_for(1));
        loop.run_one();
    }
    EXPECT_EQ(
        reports,
        (std::vector<std::string>{"there was not enough memory for it", "it failed: no more handles", "it failed"}));
    EXPECT_TRUE(stepped) << "the job after those that threw runs as usual";
}

TEST(WorkerPool, DropsTheWaitingJobsOfOnePageOnly)
{
    TestLoop loop;
    hull::WorkerPool pool([&](std::function<void()> task) { loop.post(std::move(task)); }, 1);
    std::vector<std::string> ran;
    auto held = std::make_shared<int>(0); // what a dropped job holds goes when it is dropped
    for (std::string_view owner : {"main", "main", "other", "main", "other"}) {
        pool.submit([&ran,
                     owner = std::string(owner),
                     held]() -> hull::MainThreadStep { return [&ran, owner] { ran.push_back(owner); }; },
                    std::string(owner));
    }
    // The first job has started (its step waits); the four behind it wait in the queue.
    ASSERT_TRUE(loop.wait_for(1));
    pool.drop_waiting("main");
    EXPECT_EQ(held.use_count(), 3) << "the test's, the other page's two; the main page's waiting two went";
    while (ran.size() < 3) {
        ASSERT_TRUE(loop.wait_for(1));
        loop.run_one();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(loop.tasks.empty());
    EXPECT_EQ(ran, (std::vector<std::string>{"main", "other", "other"})) << "the job under way still finished";
}

} // namespace
