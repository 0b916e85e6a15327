/*
 * Keeps the listeners of all web views in one vector in the order they were added, and gives them
 * ids from a counter that does not go back when listeners end.
 */
#include "hull/sections/listeners.hpp"

#include "hull/sections/page_limits.hpp"

#include <algorithm>

namespace hull {

Result<std::uint32_t> ListenerTable::add(std::string event, std::string webview, EventTarget target,
                                         std::uint32_t handler)
{
    // The limit is checked before an id is taken, so a refused call leaves the table and the
    // counter as they were.
    if (std::ranges::count(m_listeners, webview, &Listener::webview) >= std::ptrdiff_t{max_page_listeners})
        return Error{too_many_listeners()};
    const std::uint32_t id = ++m_last_id;
    m_listeners.push_back(Listener{id, std::move(event), std::move(webview), std::move(target), handler});
    return id;
}

void ListenerTable::remove(std::uint32_t id, std::string_view event, std::string_view webview)
{
    // All three must agree, so an id sent from another web view ends nothing.
    std::erase_if(m_listeners, [&](const Listener& listener) {
        return listener.id == id && listener.event == event && listener.webview == webview;
    });
}

void ListenerTable::release_webview(std::string_view webview)
{
    std::erase_if(m_listeners, [&](const Listener& listener) { return listener.webview == webview; });
}

void ListenerTable::keep_only(const std::vector<std::string>& open)
{
    std::erase_if(m_listeners,
                  [&](const Listener& listener) { return std::ranges::find(open, listener.webview) == open.end(); });
}

} // namespace hull
