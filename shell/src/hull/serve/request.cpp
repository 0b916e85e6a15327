/*
 * Answers a page's request from the embedded asset table. The address is reduced to a decoded
 * path, find_asset tries that path under several keys, and the bytes found become the body, typed
 * by content_type_for. When no candidate yields bytes, failure_response answers instead, with the
 * same origin header.
 */
#include "hull/serve/request.hpp"

#include "hull/base/text.hpp"
#include "hull/serve/content_type.hpp"

#include <array>
#include <optional>

namespace hull {
namespace {

// The path part of an absolute address ("scheme://host/path"): everything from the first "/" after
// the authority, or "/" when there is none.
std::string_view path_of(std::string_view address)
{
    const auto scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos)
        return address;
    const auto path_start = address.find('/', scheme_end + 3);
    return path_start == std::string_view::npos ? std::string_view("/") : address.substr(path_start);
}

struct Found {
    std::string key;
    Bytes bytes;
};

std::optional<Found> find_asset(AssetTable table, const std::string& resolved)
{
    // The order is the precedence: "settings" tries "/settings", "/settings.html",
    // "/settings/index.html" and last "/index.html", so an unknown path gets the root page if the
    // table has one.
    const std::array candidates{resolved, resolved + ".html", resolved + "/index.html", std::string("index.html")};
    for (const std::string& candidate : candidates) {
        std::string key = asset_key_for(candidate);
        if (auto bytes = lookup_asset(table, key))
            return Found{std::move(key), std::move(*bytes)};
    }
    return std::nullopt;
}

Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

} // namespace

std::string resolve_request_path(std::string_view address)
{
    // Cut first, so that a slash in the query is not taken for the path's end.
    address = address.substr(0, address.find_first_of("?#"));
    std::string_view path = path_of(address);
    if (path.ends_with('/'))
        path.remove_suffix(1);
    // Decoded only after the cut, so an escaped "%3F" stays part of the path instead of starting a
    // query.
    std::string decoded = utf8_lossy(percent_decode(path));
    if (decoded.empty())
        return "index.html";
    if (decoded.front() == '/')
        decoded.erase(0, 1);
    return decoded;
}

std::string asset_key_for(std::string_view path)
{
    std::string key;
    key.reserve(path.size() + 1);
    for (const std::string_view component : split(path, "/\\")) {
        // Empty and "." components vanish, so "a//./b" becomes "/a/b"; ".." is kept as an ordinary
        // name.
        if (!component.empty() && component != ".") {
            key.push_back('/');
            key.append(component);
        }
    }
    return key.empty() ? std::string("/") : key;
}

Response serve_request(AssetTable table, std::string_view origin, std::string_view address)
{
    const std::string resolved = resolve_request_path(address);
    auto found = find_asset(table, resolved);
    if (!found)
        return failure_response(origin, "asset not found: " + resolved);

    Response response;
    response.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));

    // The matched key decides here, not the requested path, since "settings" may have been found
    // as "/settings.html".
    if (found->key.ends_with(".html")) {
        const std::string_view raw(reinterpret_cast<const char*>(found->bytes.data()), found->bytes.size());
        if (!is_valid_utf8(raw))
            found->bytes = to_bytes(utf8_lossy(raw));
    }
    // Typed after the UTF-8 repair and before the move, which empties the bytes.
    response.headers.emplace_back("Content-Type", std::string(content_type_for(resolved, found->bytes)));
    response.body = std::move(found->bytes);
    return response;
}

Response failure_response(std::string_view origin, std::string_view reason)
{
    Response response;
    response.status = 500;
    response.headers = {{"Access-Control-Allow-Origin", std::string(origin)}, {"Content-Type", "text/plain"}};
    response.body = to_bytes(reason);
    return response;
}

} // namespace hull
