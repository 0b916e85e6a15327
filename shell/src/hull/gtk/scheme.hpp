#pragma once

// The page origin's request handler: WebKit's requests for the page's scheme go to the core.

#include "hull/serve/request.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <webkit2/webkit2.h>

namespace hull::gtk {

using ServeFunction = std::function<Response(std::string_view address)>;

// Makes `context` answer every request for `scheme` with what `serve` returns for the request's
// address; should `serve` throw, the answer is the core's failure response for `origin`. The scheme
// is marked secure and CORS-enabled, so its origin keeps local storage and may fetch its own files
// like a web origin. The context keeps the function for as long as it lives.
void serve_scheme(WebKitWebContext* context, const std::string& scheme, std::string origin, ServeFunction serve);

} // namespace hull::gtk
