#include "hull/gtk/byte_channel/shell_end.hpp"

#include "hull/bridge/wire.hpp"
#include "hull/gtk/byte_channel/channel.hpp"
#include "hull/gtk/byte_channel/file_message.hpp"
#include "hull/gtk/byte_channel/memory_file.hpp"
#include "hull/gtk/gobject_ptr.hpp"

#include <memory>
#include <optional>
#include <string>

namespace hull::gtk {
namespace {

// A request of the module, held until it is answered from the main loop: copies share one reference.
using HeldMessage = std::shared_ptr<WebKitUserMessage>;

// Answers `request` with the bytes in `file`, `size` bytes long, or with no parameters when there are
// none to give. Main thread only.
void reply_with_file(WebKitUserMessage* request, const GObjectPtr<GUnixFDList>& file, std::uint64_t size)
{
    webkit_user_message_send_reply(
        request,
        file ? webkit_user_message_new_with_fd_list(take_bytes_message, memory_file_parameters(size), file.get())
             : webkit_user_message_new(take_bytes_message, nullptr));
}

// Takes the answer's item under the token `request` names for the module, or nothing. The bytes are
// written into their memory file on the worker pool, so a page that takes large answers one after
// another never holds the window; the reply follows from the main loop. A request whose page goes
// before its turn is dropped, and the module hears that nothing came.
void take_for_module(WebKitUserMessage* request, const MessageRoute& route)
{
    GVariant* token = webkit_user_message_get_parameters(request);
    SharedBytes bytes;
    if (route.parked && token && g_variant_is_of_type(token, G_VARIANT_TYPE_STRING))
        bytes = route.parked->take(route.label, g_variant_get_string(token, nullptr));
    if (!bytes || !route.workers)
        return reply_with_file(request, nullptr, 0);
    const HeldMessage held = shared_ref(request);
    // Lent bytes may be the last reference to what lent them (an image the page has closed since): the
    // step and the failure report hold them too, so they are let go on the main thread.
    route.workers->submit(
        [held, bytes]() -> MainThreadStep {
            auto file = std::make_shared<GObjectPtr<GUnixFDList>>(memory_file_list(*bytes));
            return [held, bytes, file] { reply_with_file(held.get(), *file, bytes->size()); };
        },
        route.label,
        [held, bytes](const std::string&) { reply_with_file(held.get(), nullptr, 0); });
}

// Parks a call's large byte item the module sent in a memory file for the page's transport, which
// names the token in the call it posts next; the call gate takes the bytes when that call arrives.
// The file comes from the web process, where page script runs: it is read only when it is a sealed
// memory file of the size the message names, no larger than one message's items may be, and read on
// the worker pool. The reply is the token, or why the bytes were refused.
void park_from_module(WebKitUserMessage* request, const MessageRoute& route)
{
    const auto reply = [](WebKitUserMessage* to, const Result<std::string>& token) {
        const bool parked = token.ok();
        const std::string& text = parked ? token.value() : token.error();
        webkit_user_message_send_reply(
            to, webkit_user_message_new(park_bytes_message, g_variant_new("(bs)", parked, text.c_str())));
    };
    const Error refused{"the bytes of the call did not reach the shell"};
    if (!route.parked || !route.workers)
        return reply(request, Error{"the shell takes no bytes from this page"});
    std::optional<ReceivedFile> sent =
        received_memory_file(webkit_user_message_get_parameters(request), webkit_user_message_get_fd_list(request));
    if (!sent)
        return reply(request, refused);
    if (sent->size > max_message_item_bytes)
        return reply(request,
                     Error{"the command message is too large: its bytes are more than the " +
                           std::to_string(max_message_item_bytes) + " bytes one message may hold"});
    if (!is_sealed_memory_file(sent->file.get(), sent->size))
        return reply(request, refused);

    auto reading = route.parked->start_read(route.label, sent->size);
    if (!reading)
        return reply(request, Error{reading.error()});
    const HeldMessage held = shared_ref(request);
    auto file = std::make_shared<OwnedFd>(std::move(sent->file));
    const std::uint64_t size = sent->size;
    route.workers->submit(
        [held,
         file,
         size,
         counted = reading.value(),
         refused,
         reply,
         parked = route.parked,
         owner = route.label,
         page = route.parked->page_of(route.label)]() -> MainThreadStep {
            Bytes bytes(static_cast<std::size_t>(size));
            const bool read = read_memory_file(file->get(), bytes);
            auto carried = std::make_shared<Bytes>(read ? std::move(bytes) : Bytes{});
            return [held, read, carried, refused, reply, parked, owner, page, counted] {
                reply(held.get(),
                      read ? parked->park(owner, shared_bytes(std::move(*carried)), page)
                           : Result<std::string>(refused));
            };
        },
        route.label,
        [held, reply, counted = reading.value()](const std::string& why) {
            reply(held.get(), Error{"the bytes of the call could not be read: " + why});
        });
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data)
{
    const auto& route = *static_cast<const MessageRoute*>(data);
    const char* name = webkit_user_message_get_name(message);
    if (g_strcmp0(name, park_bytes_message) == 0)
        park_from_module(message, route);
    else if (g_strcmp0(name, take_bytes_message) == 0)
        take_for_module(message, route);
    else
        return FALSE;
    return TRUE;
}

} // namespace

void answer_byte_requests(WebKitWebView* webview, MessageRoute& route)
{
    g_signal_connect(webview, "user-message-received", G_CALLBACK(&on_user_message), &route);
}

void stop_answering_byte_requests(WebKitWebView* webview, MessageRoute& route)
{
    g_signal_handlers_disconnect_by_data(webview, &route);
}

} // namespace hull::gtk
