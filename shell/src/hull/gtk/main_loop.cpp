// Deferred work with one memory rule: a task travels as a std::function the source owns, deleted
// when the source is destroyed, whether or not it ran.

#include "hull/gtk/main_loop.hpp"

#include "hull/gtk/gobject_ptr.hpp"

#include <algorithm>
#include <glib-unix.h>

namespace hull::gtk {
namespace {

gboolean run_once(gpointer task)
{
    Boxed<LoopTask>::of(task)();
    return G_SOURCE_REMOVE;
}

gboolean run_every_time(gpointer task)
{
    Boxed<LoopTask>::of(task)();
    return G_SOURCE_CONTINUE;
}

// Gives `source` the task and the priority, and attaches it to the main loop (thread-safe).
GSource* attach(GSource* source, LoopTask task, int priority, GSourceFunc run)
{
    g_source_set_priority(source, priority);
    g_source_set_callback(source, run, Boxed<LoopTask>::make(std::move(task)), &Boxed<LoopTask>::destroy);
    g_source_attach(source, nullptr);
    return source;
}

} // namespace

void run_when_idle(LoopTask task, int priority)
{
    g_source_unref(attach(g_idle_source_new(), std::move(task), priority, &run_once));
}

OwnedSources::~OwnedSources()
{
    for (GSource* source : m_sources) {
        g_source_destroy(source); // does nothing to one that has run out
        g_source_unref(source);
    }
}

void OwnedSources::run_when_idle(LoopTask task, int priority)
{
    keep(attach(g_idle_source_new(), std::move(task), priority, &run_once));
}

void OwnedSources::on_unix_signal(int signal_number, LoopTask task)
{
    keep(attach(g_unix_signal_source_new(signal_number), std::move(task), G_PRIORITY_DEFAULT, &run_every_time));
}

void OwnedSources::keep(GSource* source)
{
    // Those that have run out are let go here, so a long-lived owner does not collect them.
    std::erase_if(m_sources, [](GSource* kept) {
        if (!g_source_is_destroyed(kept))
            return false;
        g_source_unref(kept);
        return true;
    });
    m_sources.push_back(source);
}

} // namespace hull::gtk
