/*
 * Runs the context routine on a thread of its own and turns its outcome into a Result. The job
 * lives on the caller's stack and carries the inputs in and the context out; the join keeps it
 * alive for the thread and makes the result safe to read without a lock.
 */
#include "hull/context.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>

namespace hull {
namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;
constexpr const char* context_thread_name = "generated hull context creation";

struct ContextJob {
    ContextRoutine routine;
    AssetTable assets;
    std::optional<Context> result;
};

void* run_context_job(void* raw)
{
    auto* job = static_cast<ContextJob*>(raw);
    // Linux keeps 15 bytes of a thread name; the diagnostics below use the full one.
    const std::string short_name = std::string(context_thread_name).substr(0, 15);
    pthread_setname_np(pthread_self(), short_name.c_str());
    // An exception leaving a thread's start function would end the process, so it stops here and
    // `result` stays empty, which produce_context reports as an error.
    try {
        job->result.emplace(job->routine(job->assets));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "thread '%s' panicked: %s\n", context_thread_name, error.what());
    } catch (...) {
        std::fprintf(stderr, "thread '%s' panicked: unknown error\n", context_thread_name);
    }
    return nullptr;
}

} // namespace

Result<Context> produce_context(ContextRoutine routine, AssetTable assets)
{
    ContextJob job{routine, assets, std::nullopt};

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, &run_context_job, &job);
    pthread_attr_destroy(&attributes);
    // pthread_create returns its error code and does not set errno, so strerror gets the return
    // value.
    if (error != 0)
        return Error{std::string("unable to create thread with 8MiB stack: ") + std::strerror(error)};

    pthread_join(thread, nullptr);
    if (!job.result)
        return Error{"the generated Hull `Context` panicked during creation"};
    return std::move(*job.result);
}

} // namespace hull
