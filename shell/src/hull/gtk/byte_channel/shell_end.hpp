#pragma once

// The UI process's end of the byte channel (channel.hpp): answers the shell's module in the web
// process, which acts for the transport script. It takes an answer's large byte item for the module by
// its token, and parks a call's large byte item the module sends, for the call posted next to name by
// the token it gets back.

#include "hull/gtk/script_messages.hpp"

#include <webkit2/webkit2.h>

namespace hull::gtk {

// Answers the module's requests in `route`'s web view: takes the items its page has parked, and parks
// there the items the module sends; `route` must stay until stop_answering_byte_requests.
void answer_byte_requests(WebKitWebView* webview, MessageRoute& route);

void stop_answering_byte_requests(WebKitWebView* webview, MessageRoute& route);

} // namespace hull::gtk
