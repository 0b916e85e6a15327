// The command transport: a WebKit script message with reply becomes the text and caller the core's
// call gate reads, and the gate's answer becomes the reply's value.

#include "hull/gtk/script_messages.hpp"

#include "hull/base/names.hpp"
#include "hull/bridge/message.hpp"
#include "hull/gtk/gobject_ptr.hpp"

#include <cstdio>
#include <exception>
#include <memory>

namespace hull::gtk {
namespace {

// The text page script posted: strings as they are, anything else in its JSON form, so the gate sees
// (and refuses) it instead of the backend guessing.
std::string posted_text(JSCValue* value)
{
    GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0));
    return text ? std::string(text.get()) : std::string();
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
    const char* uri = webkit_web_view_get_uri(route.webview);
    const Caller caller{route.label, route.label, uri ? uri : ""};
    try {
        route.on_message(posted_text(value), caller, [pending](Answer answer) {
            const std::string text = encode_answer(answer);
            GObjectPtr<JSCValue> result(jsc_value_new_string(pending->context.get(), text.c_str()));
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
