#pragma once

// Answers the web view's requests to the page origin from the embedded files alone: no request ever
// touches the file system or the network, and every request gets exactly one response.

#include "hull/serve/assets.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hull {

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    Bytes body;
};

// The path of a request address, resolved as the page origin's handler resolves it: query and
// fragment cut, one trailing "/" removed, percent-decoded (invalid UTF-8 becoming U+FFFD), and the
// empty path read as "index.html".
[[nodiscard]] std::string resolve_request_path(std::string_view address);

// Turns a path into an asset key: components split at "/" and "\", empty and "." components dropped,
// ".." kept (keys are only looked up, never opened), joined behind one leading "/".
[[nodiscard]] std::string asset_key_for(std::string_view path);

// The whole answer to one request to `origin` (for example "hull://localhost"). Paths the table does
// not hold fall back to the page; only a table without "/index.html" gives a 500.
[[nodiscard]] Response serve_request(AssetTable table, std::string_view origin, std::string_view address);

// The answer when a request to `origin` cannot be served: status 500, typed "text/plain", carrying the
// same "Access-Control-Allow-Origin" header as every other answer of the origin, with `reason` as
// its body. The backend answers with it too, should serving throw.
[[nodiscard]] Response failure_response(std::string_view origin, std::string_view reason);

} // namespace hull
