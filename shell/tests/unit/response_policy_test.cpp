/*
 * Checks decide_response over the four combinations of its two facts, whether the engine can show
 * a response and whether the server wants it saved: only a showable response that is not to be
 * saved is shown.
 */
#include "hull/webview/response_policy.hpp"

#include <gtest/gtest.h>

namespace hull {
namespace {

TEST(ResponsePolicy, ShowsWhatTheEngineCanShowAndSavesNothing)
{
    struct Case {
        const char* what;
        ResponseFacts facts;
        ResponseVerdict verdict;
    };
    const Case cases[] = {
        {"a page", {true, false}, ResponseVerdict::show},
        {"a page the server wants saved", {true, true}, ResponseVerdict::refuse},
        {"a font, which the engine cannot show", {false, false}, ResponseVerdict::refuse},
        {"an archive sent as an attachment", {false, true}, ResponseVerdict::refuse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decide_response(c.facts), c.verdict) << c.what;
}

} // namespace
} // namespace hull
