// Calls answered later: the worker pool's bounds and order, and what happens to an answer whose page
// went away while its work ran (a reload during a decode), on the fake desktop with real decoding.

#include "fake_backend.hpp"
#include "hull/base/worker_pool.hpp"
#include "hull/gtk/image_decode.hpp"
#include "hull/sections/page_limits.hpp"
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
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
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

    // Every decode starts, the page reloads (its resources go with it), then every decode ends.
    for (std::size_t job = 0; job < backend.background.size(); ++job)
        ASSERT_TRUE(backend.start_background(job));
    sections.release_webview("main");
    ASSERT_EQ(backend.background.size(), 3u) << "work under way is not dropped";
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

TEST_F(HeldWork, WaitingCallsCountAgainstTheirPageUpToTheLimit)
{
    // Calls that wait for a file or a decode count from the call to its answer; one more is refused at
    // once, whatever the command.
    for (std::size_t call = 0; call < hull::max_page_waiting_calls; ++call)
        send("plugin:image|from_path", Json{{"path", "/nothing/here.png"}});
    ASSERT_TRUE(answers.empty());
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"icon", png(1, 1)}}}});
    const std::string refused = "error: the page has " + std::to_string(hull::max_page_waiting_calls) +
                                " calls waiting for their answers already, the most one page may have waiting; wait "
                                "for some to be answered";
    EXPECT_EQ(answers, (std::vector<std::string>{refused, refused}));
    EXPECT_EQ(backend.background.size(), hull::max_page_waiting_calls);

    // An answer makes room for one more.
    ASSERT_TRUE(backend.finish_background());
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[3], refused);

    // The page goes: its jobs that had not started go with it, and the next page starts from nothing.
    ASSERT_TRUE(backend.start_background(0));
    sections.release_webview("main");
    EXPECT_EQ(backend.background.size(), 1u) << "the one job under way stays";
    answers.clear();
    send("plugin:image|from_bytes", Json{{"bytes", png(2, 2)}});
    EXPECT_TRUE(answers.empty());
    while (backend.finish_background()) {
    }
    EXPECT_EQ(answers, std::vector<std::string>{"ok: 1"});
}

TEST_F(HeldWork, EncodedBytesCountWhileTheyWaitAndGoBackOnceAnswered)
{
    // Two of the largest encoded images fill what a page may have waiting; a byte more is refused,
    // for an image or for an icon alike, before anything of it is kept.
    const hull::Bytes largest(hull::max_encoded_image_bytes, 0);
    for (int call = 0; call < 2; ++call) {
        hull::Responder responder([this](hull::Answer answer) { answers.push_back(answer.value.dump()); });
        ASSERT_TRUE(sections.route(*hull::split_plugin_command("plugin:image|from_bytes"),
                                   {"plugin:image|from_bytes", largest, {"main", "main", ""}},
                                   responder));
    }
    ASSERT_TRUE(answers.empty());
    const std::string waiting = std::to_string(hull::max_page_waiting_bytes);
    send("plugin:image|from_bytes", Json{{"bytes", {1}}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"icon", {1, 2}}}}});
    EXPECT_EQ(answers,
              (std::vector<std::string>{
                  "error: invalid args `bytes` for command `from_bytes`: the page's calls that wait for their answers "
                  "hold " +
                      waiting +
                      " bytes already; 1 more would pass the 128 MiB one page may have waiting; wait for "
                      "some to be answered",
                  "error: invalid args `options` for command `new`: the page's calls that wait for their answers "
                  "hold " +
                      waiting +
                      " bytes already; 2 more would pass the 128 MiB one page may have waiting; wait for "
                      "some to be answered"}));
    EXPECT_EQ(backend.background.size(), 2u);

    // An answer, even an error, gives its bytes back.
    ASSERT_TRUE(backend.finish_background());
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    EXPECT_EQ(backend.background.size(), 2u);
}

TEST_F(HeldWork, WorkThatThrowsAnswersItsCallWithAnError)
{
    backend.decoder = [](std::span<const std::uint8_t>) -> hull::Result<hull::RgbaImage> { throw std::bad_alloc(); };
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"icon", png(1, 1)}}}});
    while (backend.finish_background()) {
    }
    EXPECT_EQ(
        answers,
        (std::vector<std::string>{"error: command `from_bytes` could not finish: there was not enough memory for it",
                                  "error: command `new` could not finish: there was not enough memory for it"}));
    // What the failed calls counted went back: the page may have as many calls waiting as ever.
    answers.clear();
    for (std::size_t call = 0; call < hull::max_page_waiting_calls; ++call)
        send("plugin:image|from_path", Json{{"path", "/nothing/here.png"}});
    EXPECT_TRUE(answers.empty());
}

} // namespace
