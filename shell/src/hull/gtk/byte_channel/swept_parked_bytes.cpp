#include "hull/gtk/byte_channel/swept_parked_bytes.hpp"

#include "hull/app.hpp"
#include "hull/gtk/signal.hpp"

namespace hull::gtk {
namespace {

// How often waiting items are checked: an abandoned item outlives its lifetime by at most this.
constexpr guint sweep_seconds = 5;

} // namespace

// Tokens come from the same random source as the invocation key, and are as long.
SweptParkedBytes::SweptParkedBytes()
    : m_items(&make_invoke_key)
{
}

SweptParkedBytes::~SweptParkedBytes()
{
    if (m_sweep_source != 0)
        g_source_remove(m_sweep_source);
}

Result<std::string> SweptParkedBytes::park(std::string_view webview, SharedBytes bytes,
                                           std::optional<std::uint64_t> page)
{
    auto token = m_items.park(webview, std::move(bytes), ParkedBytes::Clock::now(), page);
    sweep_while_waiting();
    return token;
}

Result<std::vector<ParkedBytes::Crossing>> SweptParkedBytes::park_large(std::string_view webview,
                                                                        std::vector<SharedBytes> items)
{
    auto crossings = m_items.park_large(webview, std::move(items), ParkedBytes::Clock::now());
    sweep_while_waiting();
    return crossings;
}

void SweptParkedBytes::sweep_while_waiting()
{
    if (!m_items.empty() && m_sweep_source == 0)
        m_sweep_source = g_timeout_add_seconds(sweep_seconds, member_callback<&SweptParkedBytes::sweep>(), this);
}

gboolean SweptParkedBytes::sweep()
{
    m_items.drop_expired(ParkedBytes::Clock::now());
    if (!m_items.empty())
        return G_SOURCE_CONTINUE;
    m_sweep_source = 0;
    return G_SOURCE_REMOVE;
}

} // namespace hull::gtk
