/*
 * Reloads a page whose web process ended, until a budget runs out. The returned handler owns its
 * budget, so the count carries over from one ended process to the next.
 */
#include "hull/webview/crash_budget.hpp"

#include <cstdio>

namespace hull {

CrashBudget::CrashBudget(Clock clock)
    : m_clock(std::move(clock))
{
}

bool CrashBudget::spend()
{
    const auto now = m_clock();
    if (m_recent == 0 || now - m_first_recent > window_length) {
        m_recent = 0;
        m_first_recent = now;
    }
    // Refused ends count as well: ends at 0, 5, 10 and 15 seconds give true three times and then
    // false, until one comes more than 30 seconds after the first.
    return ++m_recent <= reload_limit;
}

std::function<void()> reload_after_crash(Backend& backend, std::string label, CrashBudget budget)
{
    // Holds `backend` by reference, so the backend must outlive the handler; `mutable` because
    // spending changes the captured budget.
    return [&backend, label = std::move(label), budget = std::move(budget)]() mutable {
        if (!budget.spend()) {
            std::fprintf(
                stderr, "hull: the web process of window `%s` keeps ending; not reloading again\n", label.c_str());
            return;
        }
        std::fprintf(stderr, "hull: the web process of window `%s` ended; reloading the page\n", label.c_str());
        backend.reload(label);
    };
}

} // namespace hull
