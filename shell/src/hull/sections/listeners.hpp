#pragma once

// The listeners page script registers for named events. The event and app sections each keep a table
// of their own, with the same bookkeeping and the same per-page limit (page_limits.hpp): a listener
// lives in the web view that registered it and ends with that web view's page.

#include "hull/base/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

// Whom an event is for, or which events a listener hears: anyone, or the window or web view with one
// label. A listener that hears any target takes every event of its name; an event for any target
// reaches every listener of its name; otherwise the labels must agree.
struct EventTarget {
    enum class Kind { any, label };
    Kind kind = Kind::any;
    std::string label;
    bool operator==(const EventTarget&) const = default;
};

struct Listener {
    std::uint32_t id;
    std::string event;
    std::string webview; // where its callback lives
    EventTarget target;
    std::uint32_t handler;
};

class ListenerTable {
public:
    // Keeps a listener of `webview` and returns its id; refused once that web view keeps
    // max_page_listeners of this table's already.
    [[nodiscard]] Result<std::uint32_t> add(std::string event, std::string webview, EventTarget target,
                                            std::uint32_t handler);
    // Ends the listener `id` of `event` that `webview` registered. One that is already gone (its page
    // reloaded, removed twice) or never was needs no ending.
    void remove(std::uint32_t id, std::string_view event, std::string_view webview);
    // Ends every listener of `webview`: its page has gone, and the next one never registered them.
    void release_webview(std::string_view webview);
    // Ends the listeners of every web view not in `open`: they can never be reached again.
    void keep_only(const std::vector<std::string>& open);

    // In the order they were registered, which is the delivery order.
    [[nodiscard]] const std::vector<Listener>& listeners() const { return m_listeners; }

private:
    std::vector<Listener> m_listeners;
    std::uint32_t m_last_id = 0;
};

} // namespace hull
