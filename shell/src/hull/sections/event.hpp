#pragma once

// The "event" section: page script listens for named events and emits them, to every listener or to
// those of one target. A listener lives in the web view that registered it; an event reaches it by
// running its callback there, __HULL_INTERNALS__.runCallback(handler, {event, id, payload}).

#include "hull/backend.hpp"
#include "hull/sections/listeners.hpp"
#include "hull/sections/section.hpp"

#include <string>

namespace hull {

// Event names hold only letters, digits, '-', '/', ':' and '_', and at least one of them.
[[nodiscard]] bool is_valid_event_name(std::string_view name);

class EventSection final : public Section {
public:
    explicit EventSection(Backend& backend);

    // Hands `event` to the listeners that hear `addressed`. Page script's emits come through here, and
    // so do the events the shell raises itself (a drop on a web view, say).
    void deliver(std::string_view event, const EventTarget& addressed, const Json& payload);

    // A page that is left takes its listeners with it: the next page never registered their callbacks.
    void release_webview(std::string_view webview) override;

private:
    enum class Addressing { everyone, target_argument };

    [[nodiscard]] Result<Json> listen(const Invocation& call);
    [[nodiscard]] Result<Json> unlisten(const Invocation& call);
    [[nodiscard]] Result<Json> emit(const Invocation& call, Addressing addressing);

    Backend& m_backend;
    ListenerTable m_listeners;
};

} // namespace hull
