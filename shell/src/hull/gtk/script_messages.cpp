// The command transport: a WebKit script message with reply becomes the text, byte items and caller
// the core's call gate reads, and the gate's answer becomes the reply's value. Only the courier
// script, in the shell's own script world, can post to the handler.

#include "hull/gtk/script_messages.hpp"

#include "hull/base/base64.hpp"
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

// A posted message: its text and its byte items (see bridge/message.hpp). WebKit carries strings,
// numbers, arrays and plain objects in a script message but not the engine's byte arrays, so a small
// byte item travels as a base64 string, and a large one as a one-element array of the token it was
// parked under through the shell's module in the web process just before (see parked_bytes.hpp),
// which is taken here: only the web view `webview`'s own items, each once.
struct Posted {
    std::string text;
    ByteItems bytes;
};

// The courier posts only what the transport builds, within its limits, but the message comes from the
// web process, which may be anyone's: a message is first checked by its form and the lengths of its
// strings, which the engine reads without copying, and dropped at once when it is not [text, items...]
// of strings and [token] arrays within the limits. Only then is any of it copied out of the engine.
//
// A string's length counts UTF-16 units; its UTF-8 text is at least that long, so a text longer than
// the limit in units is too long in bytes as well. Base64 takes four characters for each three bytes
// and pads each item to a multiple of four.
constexpr std::uint64_t max_token_length = 128;
constexpr std::uint64_t max_item_text_length(std::uint64_t items)
{
    return (max_message_item_bytes + 2) / 3 * 4 + 4 * items;
}

// Reads lengths of the engine's values without copying them: jsc_value_to_string would copy the whole
// string to learn its length.
class Lengths {
public:
    explicit Lengths(JSCContext* context)
        : m_length_of(jsc_context_evaluate(context, "(function (value) { return value.length; })", -1))
    {
    }

    // The length of a string, or nothing for any other value.
    std::optional<std::uint64_t> of_string(JSCValue* value) const
    {
        if (!jsc_value_is_string(value) || !m_length_of || !jsc_value_is_function(m_length_of.get()))
            return std::nullopt;
        return length_from(
            GObjectPtr<JSCValue>(jsc_value_function_call(m_length_of.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE)));
    }

    // The length of an array, or nothing for any other value.
    static std::optional<std::uint64_t> of_array(JSCValue* value)
    {
        if (!jsc_value_is_array(value))
            return std::nullopt;
        return length_from(GObjectPtr<JSCValue>(jsc_value_object_get_property(value, "length")));
    }

private:
    static std::optional<std::uint64_t> length_from(const GObjectPtr<JSCValue>& length)
    {
        if (!length || !jsc_value_is_number(length.get()))
            return std::nullopt;
        const double units = jsc_value_to_double(length.get());
        if (!(units >= 0 && units <= 9007199254740991.0))
            return std::nullopt;
        return static_cast<std::uint64_t>(units);
    }

    GObjectPtr<JSCValue> m_length_of;
};

GObjectPtr<JSCValue> item_at(JSCValue* array, std::uint64_t index)
{
    return GObjectPtr<JSCValue>(jsc_value_object_get_property_at_index(array, static_cast<guint>(index)));
}

// The token inside a parked item [token] whose length has been checked; nothing for any other value.
GObjectPtr<JSCValue> parked_token(JSCValue* item, const Lengths& lengths)
{
    if (Lengths::of_array(item) != 1)
        return {};
    GObjectPtr<JSCValue> token = item_at(item, 0);
    const std::optional<std::uint64_t> length = lengths.of_string(token.get());
    if (!length || *length > max_token_length)
        return {};
    return token;
}

std::string copied_text(JSCValue* string)
{
    GCharPtr text(jsc_value_to_string(string));
    return text ? std::string(text.get()) : std::string();
}

// Why `value` is not a message of the transport's form and size; nothing when it is. Reads only
// types and lengths.
std::optional<std::string_view> refusal(JSCValue* value, const Lengths& lengths)
{
    const std::optional<std::uint64_t> count = Lengths::of_array(value);
    if (!count || *count == 0)
        return "it is not of the transport's form, an array of the call's text and its byte items";
    if (*count - 1 > max_message_items)
        return "it holds more byte items than one message may";
    const std::optional<std::uint64_t> text_length = lengths.of_string(item_at(value, 0).get());
    if (!text_length)
        return "its first member, the call's text, is not a string";
    if (*text_length > max_message_text_bytes)
        return "its text is longer than one message may hold";
    std::uint64_t item_text = 0;
    for (std::uint64_t i = 1; i < *count; ++i) {
        const GObjectPtr<JSCValue> item = item_at(value, i);
        if (const std::optional<std::uint64_t> length = lengths.of_string(item.get()))
            item_text += *length;
        else if (!parked_token(item.get(), lengths))
            return "a byte item is neither a base64 string nor the token of a parked item";
        if (item_text > max_item_text_length(*count - 1))
            return "its byte items hold more than one message may";
    }
    return std::nullopt;
}

// The message's text and items, copied out of the engine once refusal() found nothing wrong with it.
// Parked items go to their place at once; base64 text is decoded once the sizes have been added up.
Posted read_posted(JSCValue* value, const Lengths& lengths, const MessageRoute& route)
{
    Posted posted{copied_text(item_at(value, 0).get()), {}};
    ByteItems& bytes = posted.bytes;
    bytes.posted_count = *Lengths::of_array(value) - 1;
    std::vector<std::string> texts(bytes.posted_count);
    bytes.items.resize(bytes.posted_count);
    for (std::uint64_t i = 0; i < bytes.posted_count; ++i) {
        const GObjectPtr<JSCValue> item = item_at(value, i + 1);
        if (jsc_value_is_string(item.get())) {
            texts[i] = copied_text(item.get());
            bytes.posted_size += texts[i].size() / 4 * 3;
        } else {
            const std::string token = copied_text(parked_token(item.get(), lengths).get());
            SharedBytes taken = route.parked ? route.parked->take(route.label, token) : nullptr;
            if (!taken) {
                bytes.fault = "a byte item it names is not waiting for this page (taken already, too late, or "
                              "never parked for it)";
                return posted;
            }
            bytes.posted_size += taken->size();
            bytes.items[i] = owned_bytes(std::move(taken));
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
    SweptParkedBytes* parked = nullptr;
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

// The answer's byte items as the reply carries them (ParkedBytes::park_large decides which): a small
// one as its base64 string, a large one as a one-element array of the token it is parked under. Fails,
// with nothing left parked, when the page may park no more.
Result<std::vector<GObjectPtr<JSCValue>>> item_values(JSCContext* context, std::vector<SharedBytes> items,
                                                      const AnswerRoute& route)
{
    std::vector<ParkedBytes::Crossing> crossings;
    if (route.parked) {
        auto parked = route.parked->park_large(route.webview, std::move(items));
        if (!parked)
            return Error{parked.error()};
        crossings = std::move(parked).value();
    } else {
        for (SharedBytes& item : items)
            crossings.push_back(ParkedBytes::Crossing{std::move(item), {}});
    }
    std::vector<GObjectPtr<JSCValue>> values;
    for (ParkedBytes::Crossing& item : crossings) {
        if (!item.token.empty()) {
            values.emplace_back(jsc_value_new_array(context, G_TYPE_STRING, item.token.c_str(), G_TYPE_NONE));
            continue;
        }
        // One item at a time, each freed once it is text, so no more than one item and its text are
        // held besides the strings already made.
        const std::string item_text = item.inline_bytes ? base64_encode(*item.inline_bytes) : std::string();
        item.inline_bytes.reset();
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
    auto items = item_values(context, std::move(encoded.items), route);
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
        const Lengths lengths(pending->context.get());
        if (const std::optional<std::string_view> reason = refusal(value, lengths)) {
            if (route.on_dropped)
                route.on_dropped(caller, *reason);
            return TRUE;
        }
        Posted posted = read_posted(value, lengths, route);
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
    // In the shell's own script world only: page script finds no handler of ours to post to.
    const std::string handler(message_handler_name);
    const std::string world(shell_world_name);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), world.c_str());
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(&on_script_message), &route);
}

void stop_receiving_script_messages(WebKitUserContentManager* manager, MessageRoute& route)
{
    g_signal_handlers_disconnect_by_data(manager, &route);
}

} // namespace hull::gtk
