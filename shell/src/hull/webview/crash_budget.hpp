#pragma once

// What happens when a web view's web process ends on its own (a crash, the system killing it): the
// page is loaded again, but not for ever. A page that takes its process down again and again would
// otherwise keep the machine busy restarting it.

#include "hull/backend.hpp"

#include <chrono>
#include <functional>
#include <string>

namespace hull {

// Counts a window's ended web processes: at most `reload_limit` reloads within `window_length` of
// the first ended process of a run of them; the count starts afresh once that much time has passed.
class CrashBudget {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int reload_limit = 3;
    static constexpr std::chrono::seconds window_length{30};

    explicit CrashBudget(Clock clock = &std::chrono::steady_clock::now);

    // Records that the web process ended now; true when the page may be reloaded once more.
    [[nodiscard]] bool spend();

private:
    Clock m_clock;
    int m_recent = 0;
    std::chrono::steady_clock::time_point m_first_recent;
};

// The handler for the ended web process of the window `label`: asks the backend to reload the page
// while `budget` allows and says on standard error what it did.
[[nodiscard]] std::function<void()> reload_after_crash(Backend& backend, std::string label,
                                                       CrashBudget budget = CrashBudget());

} // namespace hull
