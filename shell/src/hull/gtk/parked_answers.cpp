#include "hull/gtk/parked_answers.hpp"

#include "hull/app.hpp"
#include "hull/gtk/signal.hpp"

#include <chrono>

namespace hull::gtk {
namespace {

// How often waiting items are checked: an abandoned item outlives its lifetime by at most this.
constexpr guint sweep_seconds = 5;

// Calls' bytes one page may have on their way to the shell at once, as many as the calls it may have
// waiting: each holds a file descriptor until it is read, and the process has only so many.
constexpr std::size_t max_reads_waiting = 256;

} // namespace

// Tokens come from the same random source as the invocation key, and are as long.
ParkedAnswers::ParkedAnswers()
    : m_items(&make_invoke_key)
{
}

ParkedAnswers::~ParkedAnswers()
{
    if (m_sweep_source != 0)
        g_source_remove(m_sweep_source);
}

Result<std::string> ParkedAnswers::park(std::string_view webview, SharedBytes bytes, std::optional<std::uint64_t> page)
{
    auto token = m_items.park(webview, std::move(bytes), ParkedBytes::Clock::now(), page);
    if (token && m_sweep_source == 0)
        m_sweep_source = g_timeout_add_seconds(sweep_seconds, member_callback<&ParkedAnswers::sweep>(), this);
    return token;
}

SharedBytes ParkedAnswers::take(std::string_view webview, std::string_view token)
{
    return m_items.take(webview, token);
}

void ParkedAnswers::drop(std::string_view webview) { m_items.drop_owner(webview); }

Result<std::shared_ptr<void>> ParkedAnswers::start_read(std::string_view webview, std::uint64_t size)
{
    Reading& reading = m_reading[std::string(webview)];
    if (reading.files >= max_reads_waiting)
        return Error{"the page has " + std::to_string(max_reads_waiting) +
                     " calls' bytes on their way to the shell already; wait for some to be sent"};
    const std::uint64_t held = m_items.held_by(webview) + reading.bytes;
    if (size > max_page_parked_bytes || held > max_page_parked_bytes - size)
        return ParkedBytes::too_much_waiting(held);
    ++reading.files;
    reading.bytes += size;
    // A handle may outlive this object in a step that never ran (the loop ended first).
    return std::shared_ptr<void>(
        nullptr, [this, alive = std::weak_ptr<char>(m_alive), owner = std::string(webview), size](void*) {
            if (alive.expired())
                return;
            const auto entry = m_reading.find(owner);
            if (entry == m_reading.end())
                return;
            --entry->second.files;
            entry->second.bytes -= size;
            if (entry->second.files == 0)
                m_reading.erase(entry);
        });
}

gboolean ParkedAnswers::sweep()
{
    m_items.drop_expired(ParkedBytes::Clock::now());
    if (!m_items.empty())
        return G_SOURCE_CONTINUE;
    m_sweep_source = 0;
    return G_SOURCE_REMOVE;
}

} // namespace hull::gtk
