#pragma once

// Work deferred to the main loop (see main_loop.cpp).

#include <functional>
#include <glib.h>
#include <vector>

namespace hull::gtk {

using LoopTask = std::function<void()>;

// Runs `task` once from the main loop at `priority`; callable from any thread. The loop owns the task
// and destroys it once it has run, or unrun if the loop drops it, so the task must own (or hold a
// reference to) everything it touches.
void run_when_idle(LoopTask task, int priority = G_PRIORITY_DEFAULT_IDLE);

// The main-loop sources an object adds for itself: every one still attached is removed when the object
// goes, so none calls into it afterwards. Main thread only.
class OwnedSources {
public:
    OwnedSources() = default;
    OwnedSources(const OwnedSources&) = delete;
    OwnedSources& operator=(const OwnedSources&) = delete;
    ~OwnedSources();

    // As the free run_when_idle, for a task that uses its owner.
    void run_when_idle(LoopTask task, int priority = G_PRIORITY_DEFAULT_IDLE);
    // Runs `task` from the main loop each time the process receives `signal_number`.
    void on_unix_signal(int signal_number, LoopTask task);

private:
    void keep(GSource* source);

    std::vector<GSource*> m_sources; // one reference each
};

} // namespace hull::gtk
