#include "hull/base/worker_pool.hpp"

#include <utility>

namespace hull {

WorkerPool::WorkerPool(PostToMain post, std::size_t threads)
    : m_step_done(std::make_shared<std::vector<char>>(threads == 0 ? 1 : threads, char{1}))
    , m_post(std::move(post))
{
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::submit(BackgroundJob job)
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return;
        m_state->queue.push_back(std::move(job));
    }
    // The threads start with the first job: a page that never decodes costs none.
    if (m_threads.empty()) {
        for (std::size_t index = 0; index < m_step_done->size(); ++index)
            m_threads.emplace_back([this, index] { work(index); });
    }
    m_state->changed.notify_all();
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
        BackgroundJob job;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock,
                                [&] { return state->stopping || ((*step_done)[index] && !state->queue.empty()); });
            if (state->stopping)
                return;
            job = std::move(state->queue.front());
            state->queue.pop_front();
            (*step_done)[index] = 0;
        }
        MainThreadStep step = job();
        job = nullptr; // what the job was given (an encoded image, say) goes before the next one starts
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
    }
}

} // namespace hull
