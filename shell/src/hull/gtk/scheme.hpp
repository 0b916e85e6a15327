#pragma once

// The page origin's request handler: WebKit's requests for the page's scheme go to the core.

#include "hull/serve/request.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <webkit2/webkit2.h>

namespace hull::gtk {

using ServeFunction = std::function<Response(std::string_view address)>;
// Hands out the parked byte item under `token` when it belongs to `webview` (see parked_bytes.hpp).
using ParkedFetch = std::function<std::optional<Bytes>(WebKitWebView* webview, std::string_view token)>;

// Makes `context` answer every request for `scheme` with what `serve` returns for the request's
// address; should `serve` throw, the answer is the core's failure response for `origin`. The scheme
// is marked secure and CORS-enabled, so its origin keeps local storage and may fetch its own files
// like a web origin. A request for a parked byte item goes to `fetch_parked` instead, with the web view
// that asked. The context keeps both functions for as long as it lives.
void serve_scheme(WebKitWebContext* context, const std::string& scheme, std::string origin, ServeFunction serve,
                  ParkedFetch fetch_parked);

} // namespace hull::gtk
