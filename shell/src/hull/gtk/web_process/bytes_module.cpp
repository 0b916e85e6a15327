// The shell's module in the web process: it gives the transport script one function, taking an
// answer's large byte item by its token, and hands the page the bytes as a Uint8Array read from the
// memory file the UI process sent (see ../bytes_handover.hpp).
//
// The function goes on the top document's global object when its window object is made, before any
// script runs; the transport takes it and removes it before the page's own script runs. A page that
// still reached it could take nothing without a token, and tokens are drawn like the invocation key and
// handed out once, to their own web view only.

#include "hull/bridge/wire.hpp"
#include "hull/gtk/bytes_handover.hpp"

#include <cerrno>
#include <gio/gunixfdlist.h>
#include <string>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

namespace {

WebKitWebExtension* the_extension = nullptr;

// Reads the whole of `size` bytes from the start of `descriptor` into `into`.
bool read_all(int descriptor, guint8* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(descriptor, into + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The bytes of the reply as a Uint8Array in `context`, or null when it carries none. They are read
// straight into the array's own memory: the engine keeps a page's array buffers in a region of their
// own, so it cannot take over the memory file's pages as they are.
JSCValue* bytes_of(JSCContext* context, WebKitUserMessage* reply)
{
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    GUnixFDList* descriptors = webkit_user_message_get_fd_list(reply);
    if (!parameters || !descriptors || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ht)")))
        return jsc_value_new_null(context);
    gint32 index = 0;
    guint64 size = 0;
    g_variant_get(parameters, "(ht)", &index, &size);
    const int descriptor = g_unix_fd_list_get(descriptors, index, nullptr);
    if (descriptor < 0)
        return jsc_value_new_null(context);
    JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
    gsize length = 0;
    auto* data = array ? static_cast<guint8*>(jsc_value_typed_array_get_data(array, &length)) : nullptr;
    const bool read = data && length == size && read_all(descriptor, data, size);
    close(descriptor);
    if (!read) {
        g_clear_object(&array);
        return jsc_value_new_null(context);
    }
    return array;
}

// The UI process answered: `done` is called with the bytes, or with null when there are none.
void on_reply(GObject* page, GAsyncResult* result, gpointer data)
{
    JSCValue* done = static_cast<JSCValue*>(data);
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr);
    JSCContext* context = jsc_value_get_context(done);
    JSCValue* bytes = reply ? bytes_of(context, reply) : jsc_value_new_null(context);
    JSCValue* ignored = jsc_value_function_call(done, JSC_TYPE_VALUE, bytes, G_TYPE_NONE);
    g_clear_object(&ignored);
    g_object_unref(bytes);
    g_clear_object(&reply);
    g_object_unref(done);
}

// takeBytes(token, done): asks the web view for the item under `token`; `done` gets its bytes later.
void take_bytes(GPtrArray* arguments, gpointer page_id)
{
    if (arguments->len != 2)
        return;
    auto* token = static_cast<JSCValue*>(g_ptr_array_index(arguments, 0));
    auto* done = static_cast<JSCValue*>(g_ptr_array_index(arguments, 1));
    if (!jsc_value_is_string(token) || !jsc_value_is_function(done))
        return;
    WebKitWebPage* page = webkit_web_extension_get_page(the_extension, GPOINTER_TO_SIZE(page_id));
    if (!page)
        return;
    gchar* text = jsc_value_to_string(token);
    WebKitUserMessage* message = webkit_user_message_new(hull::gtk::bytes_handover_message, g_variant_new_string(text));
    g_free(text);
    webkit_web_page_send_message_to_view(page, message, nullptr, &on_reply, g_object_ref(done));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer)
{
    // The transport runs in the top document only.
    if (!webkit_frame_is_main_frame(frame))
        return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* function = jsc_value_new_function_variadic(context,
                                                         nullptr,
                                                         G_CALLBACK(&take_bytes),
                                                         GSIZE_TO_POINTER(webkit_web_page_get_id(page)),
                                                         nullptr,
                                                         G_TYPE_NONE);
    JSCValue* global = jsc_context_get_global_object(context);
    const std::string name(hull::bytes_taker_global);
    jsc_value_object_define_property_data(global, name.c_str(), JSC_VALUE_PROPERTY_CONFIGURABLE, function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    the_extension = extension;
    g_signal_connect(
        webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(&on_window_object_cleared), nullptr);
}
