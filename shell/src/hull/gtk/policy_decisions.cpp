// The web view's navigations and responses, judged by the core: WebKit's decision objects become the
// facts the core's rules read, and a refusal becomes WebKit's "ignore".

#include "hull/gtk/policy_decisions.hpp"

#include "hull/gtk/gobject_ptr.hpp"
#include "hull/webview/navigation_policy.hpp"
#include "hull/webview/response_policy.hpp"

#include <cstdio>

namespace hull::gtk {
namespace {

NavigationCause navigation_cause(WebKitNavigationType type)
{
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return NavigationCause::link_click;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return NavigationCause::form_submission;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return NavigationCause::back_forward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return NavigationCause::reload;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
        break;
    }
    return NavigationCause::other;
}

bool is_attachment(WebKitURIResponse* response)
{
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    char* disposition = nullptr;
    if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr))
        return false;
    const GCharPtr owned(disposition);
    return g_ascii_strcasecmp(owned.get(), "attachment") == 0;
}

// Whether a response is shown or refused is the core's decision (hull/webview/response_policy.hpp); refused, the
// load ends without committing and nothing is saved.
gboolean decide_response_policy(WebKitResponsePolicyDecision* decision)
{
    const ResponseFacts facts{
        webkit_response_policy_decision_is_mime_type_supported(decision) != FALSE,
        is_attachment(webkit_response_policy_decision_get_response(decision)),
    };
    if (decide_response(facts) == ResponseVerdict::show)
        return FALSE; // the engine shows it as it would
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    std::fputs("hull: refused a response the web view cannot show or that asks to be saved\n", stderr);
    return TRUE;
}

} // namespace

// Which navigations go ahead, and which responses are shown, is the core's decision
// (navigation_policy.hpp, response_policy.hpp); new windows keep the engine's default.
gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, std::string_view origin)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return decide_response_policy(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const NavigationRequest request{
        uri ? uri : "",
        origin,
        navigation_cause(webkit_navigation_action_get_navigation_type(action)),
    };
    if (decide_navigation(request) == NavigationVerdict::allow)
        return FALSE; // the engine goes ahead as it would
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

} // namespace hull::gtk
