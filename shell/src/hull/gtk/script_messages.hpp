#pragma once

// The command transport: messages page script posts to the "hull" handler go to the core, and the
// core's answer goes back through the message's reply.

#include "hull/backend.hpp"

#include <functional>
#include <string>
#include <webkit2/webkit2.h>

namespace hull::gtk {

// Where one web view's posted messages go. Its address at the time of a message tells the core
// where the message came from (the message itself names no frame or origin).
struct MessageRoute {
    std::string label;
    WebKitWebView* webview = nullptr;
    std::function<void(std::string_view message, const Caller& caller, Responder::Sink reply)> on_message;
};

// Registers the transport's handler in `manager` and sends each message posted to it along `route`,
// which must stay until stop_receiving_script_messages.
void receive_script_messages(WebKitUserContentManager* manager, MessageRoute& route);

// Stops sending `manager`'s messages along `route`.
void stop_receiving_script_messages(WebKitUserContentManager* manager, MessageRoute& route);

} // namespace hull::gtk
