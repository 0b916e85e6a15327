#pragma once

// The command transport: messages the courier script posts to the "hull" handler of the shell's own
// script world go to the core, and the core's answer goes back through the message's reply.

#include "hull/backend.hpp"
#include "hull/base/worker_pool.hpp"
#include "hull/gtk/byte_channel/swept_parked_bytes.hpp"
#include "hull/webview/committed_document.hpp"

#include <functional>
#include <string>
#include <webkit2/webkit2.h>

namespace hull::gtk {

// Where one web view's posted messages go, and the address of the document it shows. The message
// itself names no frame or origin, so the core is told the address of the document that was committed
// when the message arrived: the web view's own address names a pending load's target as soon as that
// load starts, and would let the page being left pass for the one that is coming.
struct MessageRoute {
    std::string label;
    WebKitWebView* webview = nullptr;
    std::function<void(std::string_view message, ByteItems bytes, const Caller& caller, Responder::Sink reply)>
        on_message;
    // A message dropped as it arrived, not of the transport's form or over its limits.
    std::function<void(const Caller& caller, std::string_view reason)> on_dropped;
    const CommittedDocument* document = nullptr; // whose address the calls are judged by
    SweptParkedBytes* parked = nullptr;          // where large byte items wait to be taken, both ways
    WorkerPool* workers = nullptr;               // where large byte items are copied, off the main thread
};

// Registers the transport's handler in `manager` and sends each message posted to it along `route`,
// which must stay until stop_receiving_script_messages.
void receive_script_messages(WebKitUserContentManager* manager, MessageRoute& route);

// Stops sending `manager`'s messages along `route`.
void stop_receiving_script_messages(WebKitUserContentManager* manager, MessageRoute& route);

} // namespace hull::gtk
