// The web process's end of the byte channel (channel.hpp), the shell's module there: it gives the
// transport script two functions, one taking an answer's large byte item by its token and handing the
// page the bytes as a Uint8Array read from the memory file the UI process sent, the other parking a
// call's large byte item in the UI process through a memory file and giving back its token.
//
// The functions go on the top document's global object when its window object is made, before any
// script runs; the transport takes them and removes them before the page's own script runs. A page
// that still reached them could take nothing without a token, and tokens are drawn like the
// invocation key and handed out once, to their own web view only; what it parked would be its own
// bytes, for its own web view, within the same limits.

#include "hull/bridge/parked_bytes.hpp"
#include "hull/bridge/wire.hpp"
#include "hull/gtk/byte_channel/channel.hpp"
#include "hull/gtk/byte_channel/file_message.hpp"
#include "hull/gtk/byte_channel/memory_file.hpp"
#include "hull/gtk/gobject_ptr.hpp"

#include <cstddef>
#include <cstdint>
#include <gio/gio.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <webkit2/webkit-web-extension.h>

namespace {

WebKitWebExtension* the_extension = nullptr;

// Memory the kernel hands out in pages of this size when asked to (transparent huge pages): one
// fault fills 2 MiB where it would fill 4 KiB.
constexpr std::uintptr_t large_page_bytes = std::uintptr_t{2} << 20;

// Asks the kernel to back the untouched memory of a new array with large pages. The array's memory
// is fresh from the engine, and filling it 4 KiB at a time costs far more than copying the bytes
// into it: 16 MiB took 60 to 150 ms where a copy into memory already touched takes about 1 ms on a
// loaded machine with 2 cores. The advice only changes how the pages are backed, never what they
// hold; where the kernel does not take it, the copy is as slow as before and still right.
void prefer_large_pages(std::uint8_t* data, std::size_t size)
{
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + large_page_bytes - 1) & ~(large_page_bytes - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(large_page_bytes - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// An answer's bytes on their way into the page's new array: the file they came in, the array (held, so
// the engine keeps it while the copy runs), where its elements are, and who gets it.
struct Delivery {
    hull::OwnedFd file;
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    hull::gtk::GObjectPtr<JSCValue> array;
    hull::gtk::GObjectPtr<JSCValue> done;
};

void call_done(JSCValue* done, JSCValue* bytes)
{
    const hull::gtk::GObjectPtr<JSCValue> ignored(jsc_value_function_call(done, JSC_TYPE_VALUE, bytes, G_TYPE_NONE));
}

void call_done_with_null(JSCValue* done)
{
    const hull::gtk::GObjectPtr<JSCValue> null(jsc_value_new_null(jsc_value_get_context(done)));
    call_done(done, null.get());
}

// Copies the file into the array on a thread of GLib's pool.
void copy_delivery(GTask* task, gpointer, gpointer data, GCancellable*)
{
    auto& delivery = *static_cast<Delivery*>(data);
    g_task_return_boolean(task, hull::gtk::read_memory_file(delivery.file.get(), {delivery.data, delivery.size}));
}

// Back on the main thread: the page gets its array, or null when the copy failed.
void delivered(GObject*, GAsyncResult* result, gpointer)
{
    auto& delivery = *static_cast<Delivery*>(g_task_get_task_data(G_TASK(result)));
    if (g_task_propagate_boolean(G_TASK(result), nullptr))
        call_done(delivery.done.get(), delivery.array.get());
    else
        call_done_with_null(delivery.done.get());
    // The engine's values are let go here, on the main thread: the task itself may end on the thread
    // that copied, when that thread drops its reference last.
    delivery.array.reset();
    delivery.done.reset();
}

// Hands `done` the bytes of the reply as a Uint8Array, or null when it carries none. They are copied
// into the array's own memory: the engine keeps a page's array buffers in a region of their own and
// ends the web process when asked to make one over memory outside it ("Disabling Primitive gigacage
// is forbidden"), so the mapped memory file cannot be handed to the page as it is. The copy runs off
// the main thread, so a page that takes large answers one after another still answers its input
// meanwhile: nothing but this module knows the new array until the page gets it, and an array this
// large keeps its elements in one place for its whole life. The file comes from the UI process and is
// read only when it is a sealed memory file of the size the reply names, no larger than one page may
// have parked.
void deliver(JSCValue* done, WebKitUserMessage* reply)
{
    std::optional<hull::gtk::ReceivedFile> received =
        reply ? hull::gtk::received_memory_file(webkit_user_message_get_parameters(reply),
                                                webkit_user_message_get_fd_list(reply))
              : std::nullopt;
    if (!received || received->size > hull::max_page_parked_bytes ||
        !hull::gtk::is_sealed_memory_file(received->file.get(), received->size))
        return call_done_with_null(done);
    const auto size = static_cast<std::size_t>(received->size);
    hull::gtk::GObjectPtr<JSCValue> array(
        jsc_value_new_typed_array(jsc_value_get_context(done), JSC_TYPED_ARRAY_UINT8, size));
    gsize length = 0;
    auto* data = array ? static_cast<std::uint8_t*>(jsc_value_typed_array_get_data(array.get(), &length)) : nullptr;
    if (!data || length != size)
        return call_done_with_null(done);
    prefer_large_pages(data, size);
    // The task keeps the delivery, and the running copy keeps the task, until `delivered` has run.
    const hull::gtk::GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, &delivered, nullptr));
    g_task_set_task_data(task.get(),
                         hull::gtk::Boxed<Delivery>::make(Delivery{
                             std::move(received->file), data, size, std::move(array), hull::gtk::take_ref(done)}),
                         &hull::gtk::Boxed<Delivery>::destroy);
    g_task_run_in_thread(task.get(), &copy_delivery);
}

// The UI process answered: `done` is called with the bytes, or with null when there are none.
void on_reply(GObject* page, GAsyncResult* result, gpointer data)
{
    const hull::gtk::GObjectPtr<JSCValue> done(static_cast<JSCValue*>(data));
    const hull::gtk::GObjectPtr<WebKitUserMessage> reply(
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr));
    deliver(done.get(), reply.get());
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
    const hull::gtk::GCharPtr text(jsc_value_to_string(token));
    // The message is floating: sending it takes it.
    WebKitUserMessage* message =
        webkit_user_message_new(hull::gtk::take_bytes_message, g_variant_new_string(text.get()));
    webkit_web_page_send_message_to_view(page, message, nullptr, &on_reply, g_object_ref(done));
}

// The UI process parked the bytes, or refused to: `done` is called with the token, or with null and
// the reason.
void on_parked(GObject* page, GAsyncResult* result, gpointer data)
{
    const hull::gtk::GObjectPtr<JSCValue> done(static_cast<JSCValue*>(data));
    const hull::gtk::GObjectPtr<WebKitUserMessage> reply(
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr));
    GVariant* parameters = reply ? webkit_user_message_get_parameters(reply.get()) : nullptr;
    gboolean parked = FALSE;
    const gchar* text = "the shell did not take the bytes";
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bs)")))
        g_variant_get(parameters, "(b&s)", &parked, &text);
    JSCContext* context = jsc_value_get_context(done.get());
    const hull::gtk::GObjectPtr<JSCValue> token(parked ? jsc_value_new_string(context, text)
                                                       : jsc_value_new_null(context));
    const hull::gtk::GObjectPtr<JSCValue> reason(jsc_value_new_string(context, parked ? "" : text));
    const hull::gtk::GObjectPtr<JSCValue> ignored(
        jsc_value_function_call(done.get(), JSC_TYPE_VALUE, token.get(), JSC_TYPE_VALUE, reason.get(), G_TYPE_NONE));
}

// parkBytes(bytes, done): hands the Uint8Array `bytes` to the web view, to be named by its token in
// a posted call; `done` gets the token later. The bytes are copied into the memory file before this
// returns, so page script changing them afterwards changes nothing that was sent.
void park_bytes(GPtrArray* arguments, gpointer page_id)
{
    if (arguments->len != 2)
        return;
    auto* bytes = static_cast<JSCValue*>(g_ptr_array_index(arguments, 0));
    auto* done = static_cast<JSCValue*>(g_ptr_array_index(arguments, 1));
    if (!jsc_value_is_typed_array(bytes) || jsc_value_typed_array_get_type(bytes) != JSC_TYPED_ARRAY_UINT8 ||
        !jsc_value_is_function(done))
        return;
    WebKitWebPage* page = webkit_web_extension_get_page(the_extension, GPOINTER_TO_SIZE(page_id));
    if (!page)
        return;
    gsize size = 0;
    const auto* data = static_cast<const guint8*>(jsc_value_typed_array_get_data(bytes, &size));
    const hull::gtk::GObjectPtr<GUnixFDList> file = hull::gtk::memory_file_list({data, size});
    // Without a memory file the UI process refuses, and the call fails with its reason.
    WebKitUserMessage* message = file ? webkit_user_message_new_with_fd_list(hull::gtk::park_bytes_message,
                                                                             hull::gtk::memory_file_parameters(size),
                                                                             file.get())
                                      : webkit_user_message_new(hull::gtk::park_bytes_message, nullptr);
    webkit_web_page_send_message_to_view(page, message, nullptr, &on_parked, g_object_ref(done));
}

// Puts `callback` on `global` under `name`, taking `page`'s id along.
void define_function(JSCContext* context, JSCValue* global, std::string_view name, GCallback callback,
                     WebKitWebPage* page)
{
    const hull::gtk::GObjectPtr<JSCValue> function(jsc_value_new_function_variadic(
        context, nullptr, callback, GSIZE_TO_POINTER(webkit_web_page_get_id(page)), nullptr, G_TYPE_NONE));
    const std::string property(name);
    jsc_value_object_define_property_data(global, property.c_str(), JSC_VALUE_PROPERTY_CONFIGURABLE, function.get());
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer)
{
    // The transport runs in the top document only.
    if (!webkit_frame_is_main_frame(frame))
        return;
    const hull::gtk::GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
    const hull::gtk::GObjectPtr<JSCValue> global(jsc_context_get_global_object(context.get()));
    define_function(context.get(), global.get(), hull::bytes_taker_global, G_CALLBACK(&take_bytes), page);
    define_function(context.get(), global.get(), hull::bytes_parker_global, G_CALLBACK(&park_bytes), page);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    the_extension = extension;
    g_signal_connect(
        webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(&on_window_object_cleared), nullptr);
}
