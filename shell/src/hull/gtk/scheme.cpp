// The page origin's request handler: a WebKit scheme request becomes an address for the core's serve
// function, whose response becomes WebKit's response objects.

#include "hull/gtk/scheme.hpp"

#include "hull/gtk/gobject_ptr.hpp"

#include <exception>

namespace hull::gtk {
namespace {

// Hands `response` to WebKit as the answer to `request`. The body moves into the GBytes that WebKit
// reads it from, so it is not copied.
void finish_request(WebKitURISchemeRequest* request, Response response)
{
    const gpointer held = Boxed<Bytes>::make(std::move(response.body));
    const Bytes& body = Boxed<Bytes>::of(held);
    GBytesPtr bytes(g_bytes_new_with_free_func(body.data(), body.size(), &Boxed<Bytes>::destroy, held));
    const auto size = static_cast<gint64>(g_bytes_get_size(bytes.get()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));

    GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers); // takes ownership of headers
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// What a registered scheme answers with, kept by the web context.
struct SchemeServer {
    std::string origin;
    ServeFunction serve;
};

// Every request is finished exactly once, with the core's answer or, should the core throw (no
// exception may cross into WebKit), the core's failure response that says why.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data)
{
    const SchemeServer& server = Boxed<SchemeServer>::of(data);
    Response response;
    try {
        response = server.serve(webkit_uri_scheme_request_get_uri(request));
    } catch (const std::exception& error) {
        response = failure_response(server.origin, error.what());
    }
    finish_request(request, std::move(response));
}

} // namespace

void serve_scheme(WebKitWebContext* context, const std::string& scheme, std::string origin, ServeFunction serve)
{
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(context,
                                           scheme.c_str(),
                                           &on_scheme_request,
                                           Boxed<SchemeServer>::make({std::move(origin), std::move(serve)}),
                                           &Boxed<SchemeServer>::destroy);
}

} // namespace hull::gtk
