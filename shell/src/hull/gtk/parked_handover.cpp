#include "hull/gtk/parked_handover.hpp"

#include "hull/gtk/bytes_handover.hpp"
#include "hull/gtk/gobject_ptr.hpp"

#include <cerrno>
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <optional>
#include <sys/mman.h>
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

bool write_all(int fd, const Bytes& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// `bytes` in a memory file sealed against any change, so the web process may map it and rely on its
// size; written with write(), so this process never maps (and holds) the file's pages itself. Nothing
// when the system refuses a memory file.
GObjectPtr<GUnixFDList> sealed_memory_file(const Bytes& bytes)
{
    Descriptor file{memfd_create("hull-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING)};
    if (file.fd < 0 || !write_all(file.fd, bytes) ||
        fcntl(file.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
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
    const GObjectPtr<GUnixFDList> file = sealed_memory_file(*bytes);
    if (!file)
        return webkit_user_message_new(bytes_handover_message, nullptr);
    const auto size = static_cast<guint64>(bytes->size());
    Bytes().swap(*bytes);
    return webkit_user_message_new_with_fd_list(bytes_handover_message, g_variant_new("(ht)", 0, size), file.get());
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data)
{
    if (g_strcmp0(webkit_user_message_get_name(message), bytes_handover_message) != 0)
        return FALSE;
    const auto& route = *static_cast<const MessageRoute*>(data);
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
