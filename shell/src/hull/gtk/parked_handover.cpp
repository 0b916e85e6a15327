#include "hull/gtk/parked_handover.hpp"

#include "hull/bridge/wire.hpp"
#include "hull/gtk/bytes_handover.hpp"
#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/handover_file.hpp"
#include "hull/gtk/memory_file.hpp"

#include <optional>
#include <string>

namespace hull::gtk {
namespace {

// The reply to a request: the bytes in a memory file, or no parameters when there are none to give.
// The bytes are freed once they are in the file, before the web process maps it.
WebKitUserMessage* reply_with(std::optional<Bytes> bytes)
{
    if (!bytes)
        return webkit_user_message_new(bytes_handover_message, nullptr);
    const GObjectPtr<GUnixFDList> file = handover_file_list(*bytes);
    if (!file)
        return webkit_user_message_new(bytes_handover_message, nullptr);
    const std::uint64_t size = bytes->size();
    Bytes().swap(*bytes);
    return webkit_user_message_new_with_fd_list(bytes_handover_message, handover_parameters(size), file.get());
}

// The bytes of a call's item the module sent in a memory file, or why they cannot be had. The file
// comes from the web process, where page script runs: it is read only when it is a sealed memory
// file of the size the message names, and no larger than one message's items may be.
Result<Bytes> bytes_sent(WebKitUserMessage* message)
{
    const Error refused{"the bytes of the call did not reach the shell"};
    const std::optional<ReceivedFile> sent =
        received_handover_file(webkit_user_message_get_parameters(message), webkit_user_message_get_fd_list(message));
    if (!sent)
        return refused;
    if (sent->size > max_message_item_bytes)
        return Error{"the command message is too large: its bytes are more than the " +
                     std::to_string(max_message_item_bytes) + " bytes one message may hold"};
    if (!is_sealed_memory_file(sent->file.get(), sent->size))
        return refused;
    Bytes bytes(static_cast<std::size_t>(sent->size));
    if (!read_memory_file(sent->file.get(), bytes))
        return refused;
    return bytes;
}

// Parks a call's large byte item the module sent for the page's transport, which names the token in
// the call it posts next; the call gate takes the bytes when that call arrives. The token, or why
// the bytes were refused.
Result<std::string> park_sent_bytes(WebKitUserMessage* message, const MessageRoute& route)
{
    if (!route.parked)
        return Error{"the shell takes no bytes from this page"};
    Result<Bytes> bytes = bytes_sent(message);
    if (!bytes)
        return Error{bytes.error()};
    return route.parked->park(route.label, std::move(bytes).value());
}

WebKitUserMessage* parked_reply(const Result<std::string>& token)
{
    const bool parked = token.ok();
    const std::string& text = parked ? token.value() : token.error();
    return webkit_user_message_new(bytes_park_message, g_variant_new("(bs)", parked, text.c_str()));
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data)
{
    const auto& route = *static_cast<const MessageRoute*>(data);
    const char* name = webkit_user_message_get_name(message);
    if (g_strcmp0(name, bytes_park_message) == 0) {
        webkit_user_message_send_reply(message, parked_reply(park_sent_bytes(message, route)));
        return TRUE;
    }
    if (g_strcmp0(name, bytes_handover_message) != 0)
        return FALSE;
    GVariant* token = webkit_user_message_get_parameters(message);
    std::optional<Bytes> bytes;
    if (route.parked && token && g_variant_is_of_type(token, G_VARIANT_TYPE_STRING))
        bytes = route.parked->take(route.label, g_variant_get_string(token, nullptr));
    webkit_user_message_send_reply(message, reply_with(std::move(bytes)));
    return TRUE;
}

} // namespace

void hand_over_parked_bytes(WebKitWebView* webview, MessageRoute& route)
{
    g_signal_connect(webview, "user-message-received", G_CALLBACK(&on_user_message), &route);
}

void stop_handing_over_parked_bytes(WebKitWebView* webview, MessageRoute& route)
{
    g_signal_handlers_disconnect_by_data(webview, &route);
}

} // namespace hull::gtk
