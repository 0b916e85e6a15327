#include "hull/sections/event.hpp"

#include "hull/bridge/args.hpp"
#include "hull/js/scripts.hpp"

#include <algorithm>

namespace hull {
namespace {

std::string invalid_arg(const Invocation& call, std::string_view key, std::string_view error)
{
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command_label(call.command)) +
           "`: " + std::string(error);
}

const Json* member(const Invocation& call, std::string_view key)
{
    const Json* args = std::get_if<Json>(&call.args);
    if (!args || !args->is_object())
        return nullptr;
    const auto found = args->find(key);
    return found == args->end() ? nullptr : &*found;
}

Result<std::string> event_name_arg(const Invocation& call)
{
    auto name = string_arg(call, "event");
    if (!name)
        return name;
    if (!is_valid_event_name(name.value()))
        return Error{invalid_arg(call,
                                 "event",
                                 "the event name " +
                                     Json(name.value()).dump(-1, ' ', false, Json::error_handler_t::replace) +
                                     " is not valid: event names hold only letters, digits, `-`, `/`, `:` and `_`")};
    return name;
}

// {"kind": "Any"}, {"kind": "AnyLabel", "label": "main"}, or the label alone. A missing target is
// `fallback`, or an error when there is none.
Result<EventTarget> target_arg(const Invocation& call, std::optional<EventTarget> fallback)
{
    const Json* value = member(call, "target");
    if (!value || value->is_null()) {
        if (fallback)
            return *fallback;
        return Error{string_arg(call, "target").error()}; // the usual text for a missing argument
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
    return Error{invalid_arg(call,
                             "target",
                             "unknown event target " + value->dump(-1, ' ', false, Json::error_handler_t::replace) +
                                 ", expected {\"kind\":\"Any\"}, {\"kind\":\"AnyLabel\",\"label\":\"…\"} or a label")};
}

bool hears(const EventTarget& listening, const EventTarget& addressed)
{
    return listening.kind == EventTarget::Kind::any || addressed.kind == EventTarget::Kind::any ||
           listening.label == addressed.label;
}

// The script that hands one event to a listener's callback. The message goes in as JSON text and is
// parsed there, so it arrives exactly as JSON describes it (an object literal would, for one, treat a
// "__proto__" member differently).
std::string delivery_script(std::uint32_t handler, const Json& message)
{
    const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    return "(function (internals) { if (internals && typeof internals.runCallback === 'function') "
           "internals.runCallback(" +
           std::to_string(handler) + ", JSON.parse(" + Json(text).dump() + ")); })(window.__HULL_INTERNALS__);";
}

} // namespace

bool is_valid_event_name(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

std::vector<std::string_view> EventService::document_scripts() const { return {scripts::event}; }

bool EventService::handle(std::string_view command, const Invocation& call, Responder& responder)
{
    if (command == "listen")
        listen(call, responder);
    else if (command == "unlisten")
        unlisten(call, responder);
    else if (command == "emit")
        emit(call, responder, false);
    else if (command == "emit_to")
        emit(call, responder, true);
    else
        return false;
    return true;
}

void EventService::listen(const Invocation& call, Responder& responder)
{
    auto event = event_name_arg(call);
    if (!event)
        return responder.reject(event.error());
    auto target = target_arg(call, EventTarget{});
    if (!target)
        return responder.reject(target.error());
    auto handler = u32_arg(call, "handler");
    if (!handler)
        return responder.reject(handler.error());
    const std::uint32_t id = ++m_last_id;
    m_listeners.push_back(
        Listener{id, std::move(event).value(), call.caller.webview, std::move(target).value(), handler.value()});
    responder.resolve(id);
}

// Ends a listener of the calling web view; one that is already gone (or never was) needs no ending.
void EventService::unlisten(const Invocation& call, Responder& responder)
{
    auto event = event_name_arg(call);
    if (!event)
        return responder.reject(event.error());
    auto id = u32_arg(call, "eventId");
    if (!id)
        return responder.reject(id.error());
    std::erase_if(m_listeners, [&](const Listener& listener) {
        return listener.id == id.value() && listener.event == event.value() && listener.webview == call.caller.webview;
    });
    responder.resolve(nullptr);
}

void EventService::emit(const Invocation& call, Responder& responder, bool to_target)
{
    EventTarget addressed;
    if (to_target) {
        auto target = target_arg(call, std::nullopt);
        if (!target)
            return responder.reject(target.error());
        addressed = std::move(target).value();
    }
    auto event = event_name_arg(call);
    if (!event)
        return responder.reject(event.error());
    const Json* given = member(call, "payload");
    const Json payload = given ? *given : Json();

    // Listeners of web views that have gone since can never be reached again.
    const std::vector<std::string> open = m_backend.window_labels();
    std::erase_if(m_listeners, [&](const Listener& listener) {
        return std::find(open.begin(), open.end(), listener.webview) == open.end();
    });
    for (const Listener& listener : m_listeners) {
        if (listener.event != event.value() || !hears(listener.target, addressed))
            continue;
        const Json message{{"event", listener.event}, {"id", listener.id}, {"payload", payload}};
        m_backend.evaluate_script(listener.webview, delivery_script(listener.handler, message));
    }
    responder.resolve(nullptr);
}

} // namespace hull
