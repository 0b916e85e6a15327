#include "hull/base/worker_pool.hpp"

#include <exception>
#include <new>
#include <utility>

namespace hull {
namespace {

// What the exception being handled says, for an error message; called inside a catch block.
std::string why_it_failed()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "there was not enough memory for it";
    } catch (const std::exception& error) {
        return std::string("it failed: ") + error.what();
    } catch (...) {
        return "it failed";
    }
}

// Runs `failed` for the exception being handled; called inside a catch block. A report that throws in
// turn (out of memory again) leaves the call unanswered rather than end the process.
void report(const JobFailed& failed) noexcept
{
    try {
        if (failed)
            failed(why_it_failed());
    } catch (...) {
    }
}

} // namespace

MainThreadStep run_job(BackgroundJob& job, JobFailed failed)
{
    try {
        MainThreadStep step;
        try {
            step = job();
        } catch (...) {
            return [failed = std::move(failed), why = why_it_failed()] {
                try {
                    if (failed)
                        failed(why);
                } catch (...) {
                }
            };
        }
        return [step = std::move(step), failed = std::move(failed)] {
            try {
                if (step)
                    step();
            } catch (...) {
                report(failed);
            }
        };
    } catch (...) {
        // Not even the report could be made: the call goes unanswered, and the process goes on.
        return {};
    }
}

WorkerPool::WorkerPool(PostToMain post, std::size_t threads)
    : m_step_done(std::make_shared<std::vector<char>>(threads == 0 ? 1 : threads, char{1}))
    , m_post(std::move(post))
{
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::submit(BackgroundJob job, std::string owner, JobFailed failed)
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return;
        m_state->queue.push_back(Queued{std::move(owner), std::move(job), std::move(failed)});
    }
    // The threads start with the first job: a page that never decodes costs none.
    if (m_threads.empty()) {
        for (std::size_t index = 0; index < m_step_done->size(); ++index)
            m_threads.emplace_back([this, index] { work(index); });
    }
    m_state->changed.notify_all();
}

void WorkerPool::drop_waiting(std::string_view owner)
{
    std::deque<Queued> dropped;
    {
        const std::lock_guard lock(m_state->mutex);
        std::deque<Queued> kept;
        for (Queued& queued : m_state->queue)
            (queued.owner == owner ? dropped : kept).push_back(std::move(queued));
        m_state->queue = std::move(kept);
    }
    // What the dropped jobs hold (their answers, the bytes they were given) goes here, outside the lock.
}

void WorkerPool::stop()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        m_state->queue.clear();
    }
    m_state->changed.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void WorkerPool::work(std::size_t index)
{
    const std::shared_ptr<State> state = m_state;
    const std::shared_ptr<std::vector<char>> step_done = m_step_done;
    while (true) {
        Queued queued;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock,
                                [&] { return state->stopping || ((*step_done)[index] && !state->queue.empty()); });
            if (state->stopping)
                return;
            queued = std::move(state->queue.front());
            state->queue.pop_front();
            (*step_done)[index] = 0;
        }
        MainThreadStep step = run_job(queued.job, std::move(queued.failed));
        queued = Queued{}; // what the job was given (an encoded image, say) goes before the next one starts
        try {
            m_post([state, step_done, index, step = std::move(step)] {
                {
                    const std::lock_guard lock(state->mutex);
                    if (state->stopping)
                        return;
                }
                if (step)
                    step();
                {
                    const std::lock_guard lock(state->mutex);
                    (*step_done)[index] = 1;
                }
                state->changed.notify_all();
            });
        } catch (...) {
            // The step could not be posted (no memory for it): its call goes unanswered, and the thread
            // takes its next job rather than wait for a step that will never run.
            const std::lock_guard lock(state->mutex);
            (*step_done)[index] = 1;
        }
    }
}

} // namespace hull
