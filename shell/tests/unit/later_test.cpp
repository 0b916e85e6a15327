// Calls answered later: the worker pool's bounds and order, and what happens to an answer whose page
// went away while its work ran (a reload during a decode), on the fake desktop with real decoding.

#include "fake_backend.hpp"
#include "hull/base/worker_pool.hpp"
#include "hull/gtk/image_decode.hpp"
#include "hull/sections/resources.hpp"
#include "hull/sections/sections.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using hull::Json;
using hull::testing::FakeBackend;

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

// `image` encoded as PNG by GdkPixbuf.
hull::Bytes png(std::uint32_t width, std::uint32_t height)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width), static_cast<int>(height));
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    hull::Bytes bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// The shell's sections on a fake desktop that holds background work until the test finishes it.
struct HeldWork : ::testing::Test {
    FakeBackend backend;
    hull::Sections sections{hull::with_shell_sections({}, hull::Config{.identifier = "org.vorn.vorn"}, {}, backend)};
    std::vector<std::string> answers;

    HeldWork()
    {
        backend.windows["main"] = {};
        backend.hold_background = true;
        backend.decoder = hull::gtk::decode_image_with_pixbuf;
        EXPECT_TRUE(sections.start(backend, Json()));
    }

    void send(std::string_view command, Json args)
    {
        hull::Responder responder([this](hull::Answer answer) {
            answers.push_back((answer.ok ? "ok: " : "error: ") +
                              (answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump()));
        });
        const auto name = hull::split_plugin_command(command);
        ASSERT_TRUE(sections.route(*name, {std::string(command), std::move(args), {"main", "main", ""}}, responder));
    }
};

TEST_F(HeldWork, ADecodeAnswersOnlyWhenDoneAndArgumentErrorsAtOnce)
{
    send("plugin:image|from_bytes", Json{{"bytes", png(4, 3)}});
    send("plugin:image|from_path", Json{{"path", "relative.png"}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"icon", png(2, 2)}}}});
    EXPECT_EQ(answers,
              std::vector<std::string>{
                  "error: invalid args `path` for command `from_path`: `relative.png` is not an absolute path"});
    ASSERT_EQ(backend.background.size(), 2u);
    // The icon's decode ends first: two calls may settle out of order.
    ASSERT_TRUE(backend.finish_background(1));
    ASSERT_TRUE(backend.finish_background(0));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1], R"(ok: [1,"icon"])");
    EXPECT_EQ(answers[2], "ok: 2");
    answers.clear();
    send("plugin:image|size", Json{{"rid", 2}});
    EXPECT_EQ(answers, std::vector<std::string>{R"(ok: {"height":3,"width":4})"});
}

TEST_F(HeldWork, AReloadDuringADecodeDropsTheAnswerAndKeepsNothing)
{
    send("plugin:image|from_bytes", Json{{"bytes", png(64, 64)}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"icon", png(2, 2)}}}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"text", "kept until the reload"}}}});
    ASSERT_EQ(answers, std::vector<std::string>{R"(ok: [1,"icon"])"});
    send("plugin:menu|set_icon", Json{{"rid", 1}, {"icon", png(8, 8)}});
    ASSERT_EQ(backend.background.size(), 3u);

    // The page reloads (its resources go with it), then every decode ends.
    sections.release_webview("main");
    while (backend.finish_background())
        ;
    EXPECT_EQ(answers, std::vector<std::string>{R"(ok: [1,"icon"])"}) << "no answer reaches the page that left";

    // The new page starts from nothing: no image, no menu node was kept for the old one.
    answers.clear();
    send("plugin:image|size", Json{{"rid", 2}});
    send("plugin:resources|close", Json{{"rid", 3}});
    EXPECT_EQ(
        answers,
        (std::vector<std::string>{"error: invalid args `rid` for command `size`: there is no resource with id 2",
                                  "error: invalid args `rid` for command `close`: there is no resource with id 3"}));
    // Its own calls are answered as usual.
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    ASSERT_TRUE(backend.finish_background());
    EXPECT_EQ(answers.back(), "ok: 2");
}

TEST_F(HeldWork, TheLastSetIconCallWinsWhicheverDecodeEndsFirst)
{
    send("plugin:menu|new", Json{{"kind", "icon"}});
    send("plugin:menu|set_icon", Json{{"rid", 1}, {"icon", png(5, 5)}});
    send("plugin:menu|set_icon", Json{{"rid", 1}, {"icon", png(7, 7)}});
    ASSERT_EQ(backend.background.size(), 2u);
    ASSERT_TRUE(backend.finish_background(1)); // the later call's icon first
    ASSERT_TRUE(backend.finish_background(0));
    EXPECT_EQ(answers, (std::vector<std::string>{R"(ok: [1,"icon"])", "ok: null", "ok: null"}));
    ASSERT_FALSE(backend.changed.empty());
    const hull::MenuNode& item = *backend.changed.back();
    ASSERT_TRUE(item.icon.image);
    EXPECT_EQ(item.icon.image->width, 7u);

    // A theme name set while bytes decode stays too.
    send("plugin:menu|set_icon", Json{{"rid", 1}, {"icon", png(3, 3)}});
    send("plugin:menu|set_icon", Json{{"rid", 1}, {"icon", "document-save"}});
    ASSERT_TRUE(backend.finish_background());
    EXPECT_EQ(item.icon.theme_name, "document-save");
    EXPECT_FALSE(item.icon.image);
}

} // namespace
