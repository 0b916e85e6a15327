/*
 * Checks `decide_navigation` row by row: an address, the fixed origin and the cause of the
 * navigation go in, a verdict comes out. The origin's own addresses and inline frame documents
 * pass under cause `other`, while foreign addresses pass when a link, form, history step or reload
 * led there. The last test takes the origin away.
 */
#include "hull/webview/navigation_policy.hpp"

#include <gtest/gtest.h>

namespace hull {
namespace {

constexpr std::string_view origin = "hull://localhost";

struct Case {
    const char* what;
    std::string_view address;
    NavigationCause cause;
    NavigationVerdict verdict;
};

constexpr NavigationVerdict allow = NavigationVerdict::allow;
constexpr NavigationVerdict refuse = NavigationVerdict::refuse;

const Case cases[] = {
    {"the shell's own start", "hull://localhost/", NavigationCause::other, allow},
    {"the bare origin", "hull://localhost", NavigationCause::other, allow},
    {"a page of the origin, by script", "hull://localhost/other.html?x#y", NavigationCause::other, allow},
    {"a query on the bare origin", "hull://localhost?x", NavigationCause::other, allow},
    {"a dropped file", "file:///home/someone/notes.txt", NavigationCause::other, refuse},
    {"a dropped web address", "https://example.org/", NavigationCause::other, refuse},
    {"a dropped plain web address", "http://example.org/", NavigationCause::other, refuse},
    {"a data address", "data:text/html,<p>x</p>", NavigationCause::other, refuse},
    {"a blank page", "about:blank", NavigationCause::other, refuse},
    {"a host that only starts like the origin", "hull://localhost.example.org/", NavigationCause::other, refuse},
    {"a port on the origin's host is another origin", "hull://localhost:8080/", NavigationCause::other, refuse},
    {"another scheme's localhost", "http://localhost/", NavigationCause::other, refuse},
    {"nothing at all", "", NavigationCause::other, refuse},
    {"an inline frame's document", "about:srcdoc", NavigationCause::other, allow},
    {"the page's own link elsewhere", "https://example.org/", NavigationCause::link_click, allow},
    {"the page's own form elsewhere", "https://example.org/form", NavigationCause::form_submission, allow},
    {"back to where a link led", "https://example.org/", NavigationCause::back_forward, allow},
    {"reloading where a link led", "data:text/html,x", NavigationCause::reload, allow},
};

TEST(NavigationPolicy, LeavesTheOriginOnlyByThePagesOwnLinksAndForms)
{
    for (const Case& c : cases)
        EXPECT_EQ(decide_navigation({c.address, origin, c.cause}), c.verdict) << c.what;
}

TEST(NavigationPolicy, NoOriginHoldsNoAddress)
{
    // Any address starts with the empty string, so a bare prefix comparison would let everything
    // in.
    EXPECT_FALSE(is_within_origin("hull://localhost/", ""));
    EXPECT_EQ(decide_navigation({"hull://localhost/", "", NavigationCause::other}), refuse);
}

} // namespace
} // namespace hull
