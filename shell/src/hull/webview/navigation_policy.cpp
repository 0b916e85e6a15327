/*
 * Judges a navigation by its target first and its cause second: a target within the origin, or
 * "about:srcdoc", passes whatever the cause, and others need a listed cause.
 */
#include "hull/webview/navigation_policy.hpp"

namespace hull {

NavigationVerdict decide_navigation(const NavigationRequest& request)
{
    if (is_within_origin(request.address, request.origin) || request.address == "about:srcdoc")
        return NavigationVerdict::allow;
    switch (request.cause) {
    case NavigationCause::link_click:
    case NavigationCause::form_submission:
    case NavigationCause::back_forward:
    case NavigationCause::reload:
        return NavigationVerdict::allow;
    case NavigationCause::other:
        break;
    }
    return NavigationVerdict::refuse;
}

} // namespace hull
