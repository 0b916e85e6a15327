#pragma once

// A few threads for work that would hold the main thread: reading a file that may be slow to answer,
// decoding a large image. The window stays responsive while they run; what their work produced is
// handed back to the main thread, where everything that touches windows, pages and the resource
// table happens.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hull {

// What a background job hands back: the step that finishes it on the main thread (settling a call,
// keeping an image). It owns what the job produced, so dropping it unrun releases that.
using MainThreadStep = std::function<void()>;
// Work for a background thread. It must not touch the toolkit, a window or a web view. What goes wrong
// that it foresees is the step's to report; what it throws (std::bad_alloc, say) is its JobFailed's.
using BackgroundJob = std::function<MainThreadStep()>;
// Answers for a job on the main thread when the job or its step threw, in place of the step: `why`
// says what went wrong, in words for an error message ("there was not enough memory for it").
using JobFailed = std::function<void(const std::string& why)>;

// Runs `job` and hands back its step. When the job throws, or the step it handed back throws once it
// runs, `failed` runs on the main thread in its place; nothing the job throws leaves this function or
// the step. Both the pool's threads and a test that runs jobs by hand go through here.
[[nodiscard]] MainThreadStep run_job(BackgroundJob& job, JobFailed failed);

class WorkerPool {
public:
    // Posts a task to the main thread's event loop, from any thread; it runs later, never inside the
    // call.
    using PostToMain = std::function<void(std::function<void()>)>;

    // How many jobs run at once. Decoding an 8192 × 8192 image takes a core for seconds and holds
    // 256 MiB; two at a time leave the main thread a core on small machines and bound the memory.
    static constexpr std::size_t default_threads = 2;

    explicit WorkerPool(PostToMain post, std::size_t threads = default_threads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Stops the pool (see stop).
    ~WorkerPool();

    // Queues `job` for `owner` (the web view whose page asked for it); called on the main thread. Jobs
    // start in the order they were queued, at most `threads` at a time (the threads start with the
    // first job). A thread takes its next job only once the previous job's step has run on the main
    // thread, so no more than `threads` finished results (decoded images) ever wait for the main
    // thread, however many calls a page sends. A job that throws reports through `failed` (see run_job).
    void submit(BackgroundJob job, std::string owner = {}, JobFailed failed = {});

    // Drops the jobs of `owner` that have not started, with what they hold; called on the main thread
    // when its page goes. Jobs under way finish, and their steps run.
    void drop_waiting(std::string_view owner);

    // Drops the jobs that have not started, waits for the running ones and their threads to end, and
    // keeps every step not yet run from running. Called on the main thread before what the steps
    // refer to goes away.
    void stop();

private:
    struct Queued {
        std::string owner;
        BackgroundJob job;
        JobFailed failed;
    };
    // Shared with the posted steps, which may still sit in the event loop when the pool has gone.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Queued> queue;
        bool stopping = false;
    };

    void work(std::size_t index);

    std::shared_ptr<State> m_state = std::make_shared<State>();
    // One flag per thread: its last step has run on the main thread (or was dropped).
    std::shared_ptr<std::vector<char>> m_step_done;
    PostToMain m_post;
    std::vector<std::thread> m_threads;
};

} // namespace hull
