#include "hull/gtk/parked_handover.hpp"

#include "hull/bridge/wire.hpp"
#include "hull/gtk/bytes_handover.hpp"
#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/memory_file.hpp"

#include <gio/gunixfdlist.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace hull::gtk {
namespace {

// An owned file descriptor, closed when it goes.
struct Descriptor {
    explicit Descriptor(int opened)
        : fd(opened)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    int fd;
};

// `bytes` in a sealed memory file (memory_file.hpp), in a descriptor list to send; nothing when the
// system refuses a memory file.
GObjectPtr<GUnixFDList> sealed_memory_file_list(const Bytes& bytes)
{
    Descriptor file{sealed_memory_file(bytes)};
    if (file.fd < 0)
        return nullptr;
    GObjectPtr<GUnixFDList> list(g_unix_fd_list_new());
    if (g_unix_fd_list_append(list.get(), file.fd, nullptr) < 0)
        return nullptr;
    return list;
}

// The reply to a request: the bytes in a memory file, or no parameters when there are none to give.
// The bytes are freed once they are in the file, before the web process maps it.
WebKitUserMessage* reply_with(std::optional<Bytes> bytes)
{
    if (!bytes)
        return webkit_user_message_new(bytes_handover_message, nullptr);
    const GObjectPtr<GUnixFDList> file = sealed_memory_file_list(*bytes);
    if (!file)
        return webkit_user_message_new(bytes_handover_message, nullptr);
    const auto size = static_cast<guint64>(bytes->size());
    Bytes().swap(*bytes);
    return webkit_user_message_new_with_fd_list(bytes_handover_message, g_variant_new("(ht)", 0, size), file.get());
}

// The bytes of a call's item the module sent in a memory file, or why they cannot be had. The file
// comes from the web process, where page script runs: it is read only when it is a sealed memory
// file of the size the message names, and no larger than one message's items may be.
Result<Bytes> bytes_sent(WebKitUserMessage* message)
{
    const Error refused{"the bytes of the call did not reach the shell"};
    GVariant* parameters = webkit_user_message_get_parameters(message);
    GUnixFDList* descriptors = webkit_user_message_get_fd_list(message);
    if (!parameters || !descriptors || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ht)")))
        return refused;
    gint32 index = 0;
    guint64 size = 0;
    g_variant_get(parameters, "(ht)", &index, &size);
    if (size > max_message_item_bytes)
        return Error{"the command message is too large: its bytes are more than the " +
                     std::to_string(max_message_item_bytes) + " bytes one message may hold"};
    // GLib checks only the upper bound of the index, and with a critical warning.
    if (index < 0 || index >= g_unix_fd_list_get_length(descriptors))
        return refused;
    Descriptor file{g_unix_fd_list_get(descriptors, index, nullptr)};
    if (file.fd < 0 || !is_sealed_memory_file(file.fd, size))
        return refused;
    Bytes bytes(static_cast<std::size_t>(size));
    if (!read_memory_file(file.fd, bytes))
        return refused;
    return bytes;
}

WebKitUserMessage* parked_reply(const Result<std::string>& token)
{
    const bool parked = token.ok();
    const std::string& text = parked ? token.value() : token.error();
    return webkit_user_message_new(bytes_park_message, g_variant_new("(bs)", parked, text.c_str()));
}

// Parks a call's large byte item the module sent for the page's transport, which names the token in
// the call it posts next; the call gate takes the bytes when that call arrives.
void park_sent_bytes(WebKitUserMessage* message, const MessageRoute& route)
{
    if (!route.parked) {
        webkit_user_message_send_reply(message, parked_reply(Error{"the shell takes no bytes from this page"}));
        return;
    }
    Result<Bytes> bytes = bytes_sent(message);
    if (!bytes) {
        webkit_user_message_send_reply(message, parked_reply(Error{bytes.error()}));
        return;
    }
    webkit_user_message_send_reply(message, parked_reply(route.parked->park(route.label, std::move(bytes).value())));
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data)
{
    const auto& route = *static_cast<const MessageRoute*>(data);
    const char* name = webkit_user_message_get_name(message);
    if (g_strcmp0(name, bytes_park_message) == 0) {
        park_sent_bytes(message, route);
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
