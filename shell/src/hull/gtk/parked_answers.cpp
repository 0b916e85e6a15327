#include "hull/gtk/parked_answers.hpp"

#include "hull/app.hpp"
#include "hull/gtk/signal.hpp"

#include <chrono>

namespace hull::gtk {
namespace {

// How often waiting items are checked: an abandoned item outlives its lifetime by at most this.
constexpr guint sweep_seconds = 5;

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

gboolean ParkedAnswers::sweep()
{
    m_items.drop_expired(ParkedBytes::Clock::now());
    if (!m_items.empty())
        return G_SOURCE_CONTINUE;
    m_sweep_source = 0;
    return G_SOURCE_REMOVE;
}

} // namespace hull::gtk
