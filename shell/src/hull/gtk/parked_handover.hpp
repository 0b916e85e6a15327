#pragma once

// Answers the shell's module in the web process, which acts for the transport script (see
// bytes_handover.hpp): hands it an answer's large byte item by its token, and parks a call's large
// byte item it sends, for the call posted next to name by the token it gets back.

#include "hull/gtk/script_messages.hpp"

#include <webkit2/webkit2.h>

namespace hull::gtk {

// Answers the module's requests in `route`'s web view with the items its page has parked, and parks
// there the items the module sends; `route` must stay until stop_handing_over_parked_bytes.
void hand_over_parked_bytes(WebKitWebView* webview, MessageRoute& route);

void stop_handing_over_parked_bytes(WebKitWebView* webview, MessageRoute& route);

} // namespace hull::gtk
