#pragma once

// Which navigations a web view may make. The shell's page is the window's whole interface (in a
// frameless window, its title bar too), so the main frame leaves the shell's origin only when the page
// itself asks for it through one of its links or forms; above all, nothing dropped on the web view
// (a file, a web address, text) replaces the page. The backend reports each navigation here and
// carries out the verdict.

#include "hull/base/names.hpp"

#include <string_view>

namespace hull {

// What started a navigation, as the web engine tells it.
enum class NavigationCause {
    link_click,      // the page's own link, clicked (by the user or by page script)
    form_submission, // one of the page's forms
    back_forward,    // the history list
    reload,          // the same address again
    other,           // anything else: the shell's own load, page script setting the address, a drop
};

struct NavigationRequest {
    std::string_view address; // where the navigation goes
    std::string_view origin;  // the shell's page origin, "hull://localhost"
    NavigationCause cause = NavigationCause::other;
};

enum class NavigationVerdict { allow, refuse };

// A web view may always move within the shell's origin (is_within_origin, base/names.hpp) and revisit
// its history; it may go elsewhere only by the page's own links and forms. Every other navigation
// away from the origin is refused: the engine gives a drop no cause of its own ("other", like a
// script setting the address), so the two cannot be told apart, and the page staying where it is
// matters more than a script leaving it. The engine does not say which frame a navigation is for, so
// a frame inside the page is held to the same rule; "about:srcdoc", the document of a frame that
// carries its content inline, is only ever a frame's.
[[nodiscard]] NavigationVerdict decide_navigation(const NavigationRequest& request);

} // namespace hull
