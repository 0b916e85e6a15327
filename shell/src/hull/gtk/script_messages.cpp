// The command transport: a WebKit script message with reply becomes the text, byte items and caller
// the core's call gate reads, and the gate's answer becomes the reply's value.

#include "hull/gtk/script_messages.hpp"

#include "hull/base/names.hpp"
#include "hull/bridge/message.hpp"
#include "hull/gtk/gobject_ptr.hpp"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace hull::gtk {
namespace {

// The text page script posted: strings as they are, anything else in its JSON form, so the gate sees
// (and refuses) it instead of the backend guessing.
std::string posted_text(JSCValue* value)
{
    GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0));
    return text ? std::string(text.get()) : std::string();
}

// A posted message: its text and its byte items (see bridge/message.hpp). WebKit carries strings,
// numbers, arrays and plain objects in a script message but not the engine's byte arrays, so a small
// byte item travels as a base64 string, and a large one as a one-element array of the token it was
// parked under through the shell's module in the web process just before (see parked_bytes.hpp),
// which is taken here: only the web view `webview`'s own items, each once. The items' count and
// size are checked from the strings' lengths and the parked sizes before any string is decoded.
struct Posted {
    std::string text;
    ByteItems bytes;
};

// The token of a parked item as the transport names it, [token]; nothing for anything else.
std::optional<std::string> parked_token(JSCValue* item)
{
    if (!jsc_value_is_array(item))
        return std::nullopt;
    GObjectPtr<JSCValue> token(jsc_value_object_get_property_at_index(item, 0));
    if (!jsc_value_is_string(token.get()))
        return std::nullopt;
    return posted_text(token.get());
}

Posted read_posted(JSCValue* value, const MessageRoute& route)
{
    if (!jsc_value_is_array(value))
        return {posted_text(value), {}};
    GObjectPtr<JSCValue> first(jsc_value_object_get_property_at_index(value, 0));
    if (!jsc_value_is_string(first.get()))
        return {posted_text(value), {}};

    Posted posted{posted_text(first.get()), {}};
    GObjectPtr<JSCValue> length_value(jsc_value_object_get_property(value, "length"));
    const double length = jsc_value_to_double(length_value.get());
    ByteItems& bytes = posted.bytes;
    bytes.posted_count = length > 1 ? static_cast<std::uint64_t>(length - 1) : 0;
    if (bytes.posted_count > max_message_items)
        return posted;
    // Parked items go to their place at once; text is decoded only once the sizes have been checked.
    std::vector<std::string> texts(bytes.posted_count);
    bytes.items.resize(bytes.posted_count);
    for (std::uint64_t i = 0; i < bytes.posted_count; ++i) {
        GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(value, static_cast<guint>(i + 1)));
        if (const std::optional<std::string> token = parked_token(item.get())) {
            std::optional<Bytes> taken = route.parked ? route.parked->take(route.label, *token) : std::nullopt;
            if (!taken) {
                bytes.fault = "a byte item it names is not waiting for this page (taken already, too late, or "
                              "never parked for it)";
                return posted;
            }
            bytes.posted_size += taken->size();
            bytes.items[i] = std::move(*taken);
        } else if (jsc_value_is_string(item.get())) {
            texts[i] = posted_text(item.get());
            bytes.posted_size += texts[i].size() / 4 * 3;
        }
        if (bytes.posted_size > max_message_item_bytes)
            return posted;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty())
            continue;
        // Text that is not base64, which the transport never writes, gives an empty item.
        bytes.items[i] = base64_decode(texts[i]).value_or(Bytes{});
        std::string().swap(texts[i]);
    }
    return posted;
}

// Where an answer's byte items go: large ones are parked for the web view `webview`, whose transport
// takes them (see parked_bytes.hpp).
struct AnswerRoute {
    std::string webview;
    ParkedAnswers* parked = nullptr;
};

GObjectPtr<JSCValue> array_value(JSCContext* context, const std::vector<GObjectPtr<JSCValue>>& parts)
{
    GPtrArray* list = g_ptr_array_sized_new(static_cast<guint>(parts.size()));
    for (const GObjectPtr<JSCValue>& part : parts)
        g_ptr_array_add(list, part.get());
    GObjectPtr<JSCValue> array(jsc_value_new_array_from_garray(context, list));
    g_ptr_array_unref(list);
    return array;
}

// The answer's byte items as the reply carries them: a small one as its base64 string, a large one as
// a one-element array of the token it is parked under. Fails, with nothing left parked, when the page
// may park no more.
Result<std::vector<GObjectPtr<JSCValue>>> item_values(JSCContext* context, std::vector<Bytes>& items,
                                                      const AnswerRoute& route)
{
    std::vector<GObjectPtr<JSCValue>> values;
    std::vector<std::string> tokens;
    for (Bytes& item : items) {
        if (item.size() > max_inline_item_bytes && route.parked) {
            auto token = route.parked->park(route.webview, std::move(item));
            if (!token) {
                for (const std::string& parked : tokens)
                    (void)route.parked->take(route.webview, parked);
                return Error{token.error()};
            }
            values.emplace_back(jsc_value_new_array(context, G_TYPE_STRING, token.value().c_str(), G_TYPE_NONE));
            tokens.push_back(std::move(token).value());
            continue;
        }
        // One item at a time, each freed once it is text, so no more than one item and its text are
        // held besides the strings already made.
        const std::string item_text = base64_encode(item);
        Bytes().swap(item);
        values.emplace_back(jsc_value_new_string(context, item_text.c_str()));
    }
    return values;
}

// The answer as the page's transport reads it: its text alone, or an array of its text and its byte
// items.
GObjectPtr<JSCValue> answer_value(JSCContext* context, Answer answer, const AnswerRoute& route)
{
    EncodedAnswer encoded = encode_answer(std::move(answer));
    if (encoded.items.empty())
        return GObjectPtr<JSCValue>(jsc_value_new_string(context, encoded.text.c_str()));
    auto items = item_values(context, encoded.items, route);
    if (!items) {
        encoded = encode_answer(Answer{false, Json(items.error())});
        return GObjectPtr<JSCValue>(jsc_value_new_string(context, encoded.text.c_str()));
    }
    std::vector<GObjectPtr<JSCValue>> parts;
    parts.reserve(items.value().size() + 1);
    parts.emplace_back(jsc_value_new_string(context, encoded.text.c_str()));
    for (GObjectPtr<JSCValue>& item : items.value())
        parts.push_back(std::move(item));
    return array_value(context, parts);
}

// Keeps a reply object, and the JS context its answer is made in, alive until the call is answered;
// dropping it unanswered releases both. The JS context is WebKit's shared one, so it is held by a
// reference of our own, never released twice.
struct PendingReply {
    GlibPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
    GObjectPtr<JSCContext> context;
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    const auto& route = *static_cast<const MessageRoute*>(data);
    auto pending = std::make_shared<PendingReply>(PendingReply{
        decltype(PendingReply::reply)(webkit_script_message_reply_ref(reply)),
        take_ref(jsc_value_get_context(value)),
    });
    const Caller caller{route.label, route.label, route.document ? route.document->address() : std::string()};
    try {
        Posted posted = read_posted(value, route);
        // The route goes with its window, which may be gone before a late answer: the answer keeps
        // what it needs of it.
        AnswerRoute answer_route{route.label, route.parked};
        route.on_message(posted.text, std::move(posted.bytes), caller, [pending, answer_route](Answer answer) {
            const GObjectPtr<JSCValue> result = answer_value(pending->context.get(), std::move(answer), answer_route);
            webkit_script_message_reply_return_value(pending->reply.get(), result.get());
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hull: a command failed unexpectedly: %s\n", error.what());
    }
    return TRUE;
}

} // namespace

void receive_script_messages(WebKitUserContentManager* manager, MessageRoute& route)
{
    const std::string handler(message_handler_name);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(&on_script_message), &route);
}

void stop_receiving_script_messages(WebKitUserContentManager* manager, MessageRoute& route)
{
    g_signal_handlers_disconnect_by_data(manager, &route);
}

} // namespace hull::gtk
