#include "hull/sections/event.hpp"

#include "hull/bridge/args.hpp"
#include "hull/js/scripts.hpp"

#include <algorithm>

namespace hull {
namespace {

Result<std::string> event_name_arg(const Invocation& call)
{
    HULL_TRY(name, string_arg(call, "event"));
    if (!is_valid_event_name(name))
        return invalid_arg(call,
                           "event",
                           "the event name " + Json(name).dump(-1, ' ', false, Json::error_handler_t::replace) +
                               " is not valid: event names hold only letters, digits, `-`, `/`, `:` and `_`");
    return name;
}

// {"kind": "Any"}, {"kind": "AnyLabel", "label": "main"}, or the label alone. A missing target is
// `fallback`, or an error when there is none. Null is no target, for every command alike: `listen`
// takes it as its fallback, `emit_to`, which has none, refuses it as a missing target.
Result<EventTarget> target_arg(const Invocation& call, std::optional<EventTarget> fallback)
{
    const Json* value = optional_arg(call, "target");
    if (!value || value->is_null()) {
        if (fallback)
            return *fallback;
        if (value)
            return missing_arg(call, "target");
        return Error{required_arg(call, "target").error()}; // missing, or a bytes payload
    }
    if (value->is_string())
        return EventTarget{EventTarget::Kind::label, value->get<std::string>()};
    if (value->is_object()) {
        const auto kind = value->find("kind");
        const auto label = value->find("label");
        if (kind != value->end() && *kind == "Any")
            return EventTarget{};
        if (kind != value->end() && *kind == "AnyLabel" && label != value->end() && label->is_string())
            return EventTarget{EventTarget::Kind::label, label->get<std::string>()};
    }
    return invalid_arg(call,
                       "target",
                       "unknown event target " + value->dump(-1, ' ', false, Json::error_handler_t::replace) +
                           ", expected {\"kind\":\"Any\"}, {\"kind\":\"AnyLabel\",\"label\":\"…\"} or a label");
}

bool hears(const EventTarget& listening, const EventTarget& addressed)
{
    return listening.kind == EventTarget::Kind::any || addressed.kind == EventTarget::Kind::any ||
           listening.label == addressed.label;
}

// The script that hands one event to the listeners of one web view, in their order. Its argument is
// JSON text: the event's name, each listener as [callback, listener id], and the payload as a string
// of JSON text, which is parsed there once, so it arrives exactly as JSON describes it (an object
// literal would, for one, treat a "__proto__" member differently). The listeners share that one
// payload, as the listeners of a DOM event share its event object. A listener that throws does not
// keep the later ones from hearing the event; its error is reported as an uncaught one.
std::string delivery_script(std::string_view event, const Json& listeners, std::string_view payload_literal)
{
    std::string script =
        "(function (internals, delivery) { if (!internals || typeof internals.runCallback !== 'function') return; "
        "const payload = JSON.parse(delivery.payload); "
        "for (let i = 0; i < delivery.listeners.length; i++) { const listener = delivery.listeners[i]; "
        "try { internals.runCallback(listener[0], {event: delivery.event, id: listener[1], payload: payload}); } "
        "catch (error) { setTimeout(function () { throw error; }); } } })(window.__HULL_INTERNALS__, ";
    script += "{\"event\":" + Json(event).dump() + ",\"listeners\":" + listeners.dump() + ",\"payload\":";
    script += payload_literal;
    script += "});";
    return script;
}

} // namespace

bool is_valid_event_name(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

EventSection::EventSection(Backend& backend)
    : Section("event",
              {
                  {"listen", row<&EventSection::listen>(this)},
                  {"unlisten", row<&EventSection::unlisten>(this)},
                  {"emit", row<&EventSection::emit>(this, Addressing::everyone)},
                  {"emit_to", row<&EventSection::emit>(this, Addressing::target_argument)},
              },
              {scripts::event})
    , m_backend(backend)
{
}

Result<Json> EventSection::listen(const Invocation& call)
{
    HULL_TRY(event, event_name_arg(call));
    HULL_TRY(target, target_arg(call, EventTarget{}));
    HULL_TRY(handler, u32_arg(call, "handler"));
    HULL_TRY(id, m_listeners.add(std::move(event), call.caller.webview, std::move(target), handler));
    return Json(id);
}

// Ends a listener of the calling web view; one that is already gone (or never was) needs no ending.
Result<Json> EventSection::unlisten(const Invocation& call)
{
    HULL_TRY(event, event_name_arg(call));
    HULL_TRY(id, u32_arg(call, "eventId"));
    m_listeners.remove(id, event, call.caller.webview);
    return Json();
}

Result<Json> EventSection::emit(const Invocation& call, Addressing addressing)
{
    EventTarget addressed;
    if (addressing == Addressing::target_argument) {
        HULL_TRY(target, target_arg(call, std::nullopt));
        addressed = std::move(target);
    }
    HULL_TRY(event, event_name_arg(call));
    const Json* given = optional_arg(call, "payload");
    deliver(event, addressed, given ? *given : Json());
    return Json();
}

void EventSection::deliver(std::string_view event, const EventTarget& addressed, const Json& payload)
{
    // Listeners of web views that have gone since can never be reached again.
    m_listeners.keep_only(m_backend.window_labels());
    // The listeners that hear it, web view by web view; the payload is written out once for them all.
    std::vector<std::pair<std::string_view, Json>> hearing;
    for (const Listener& listener : m_listeners.listeners()) {
        if (listener.event != event || !hears(listener.target, addressed))
            continue;
        auto webview =
            std::ranges::find(hearing, std::string_view(listener.webview), &std::pair<std::string_view, Json>::first);
        if (webview == hearing.end())
            webview = hearing.insert(hearing.end(), {listener.webview, Json::array()});
        webview->second.push_back(Json::array({listener.handler, listener.id}));
    }
    if (hearing.empty())
        return;
    const std::string payload_literal = Json(payload.dump(-1, ' ', false, Json::error_handler_t::replace)).dump();
    for (const auto& [webview, listeners] : hearing)
        m_backend.evaluate_script(webview, delivery_script(event, listeners, payload_literal));
}

void EventSection::release_webview(std::string_view webview) { m_listeners.release_webview(webview); }

} // namespace hull
