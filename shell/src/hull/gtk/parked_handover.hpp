#pragma once

// Hands an answer's large byte items to the shell's module in the web process, which asks for them by
// token on behalf of the transport script (see bytes_handover.hpp).

#include "hull/gtk/script_messages.hpp"

#include <webkit2/webkit2.h>

namespace hull::gtk {

// Answers the requests of the module in `route`'s web view from what its page left parked; `route`
// must stay until stop_handing_over_parked_bytes.
void hand_over_parked_bytes(WebKitWebView* webview, MessageRoute& route);

void stop_handing_over_parked_bytes(WebKitWebView* webview, MessageRoute& route);

} // namespace hull::gtk
