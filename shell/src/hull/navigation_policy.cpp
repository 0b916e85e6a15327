/*
 * Allows a navigation that stays within the request's origin whatever caused it; one that leaves
 * it passes only for the causes listed in the switch.
 */
#include "hull/navigation_policy.hpp"

namespace hull {

bool is_within_origin(std::string_view address, std::string_view origin)
{
    if (origin.empty() || !address.starts_with(origin))
        return false;
    const std::string_view rest = address.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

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
