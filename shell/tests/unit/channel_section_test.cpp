/*
 * Runs fetch calls through the channel section and checks that each is handled with a failed
 * answer naming the channel asked for, while a command the section does not have stays unhandled
 * and unanswered.
 */
#include "hull/sections/channel.hpp"
#include "section_call.hpp"

#include <gtest/gtest.h>

namespace {

using hull::Json;

TEST(ChannelSection, AnswersEveryFetchWithTheMissingChannel)
{
    hull::ChannelSection channels;
    struct Case {
        hull::Payload args;
        std::string_view text;
    };
    // An empty object and a raw byte body both lack a channelId, so both read as (none).
    const std::vector<Case> cases{
        {Json{{"channelId", 3}}, "channel 3 not found"},
        {Json::object(), "channel (none) not found"},
        {hull::Bytes{1, 2}, "channel (none) not found"},
    };
    for (const Case& c : cases) {
        const hull::testing::Outcome outcome =
            hull::testing::run(channels, {std::string(hull::channel_fetch_command), c.args, {}});
        EXPECT_TRUE(outcome.handled);
        // Stops the test here when there is no answer, since the next lines dereference it.
        ASSERT_TRUE(outcome.answer);
        EXPECT_FALSE(outcome.answer->ok);
        EXPECT_EQ(outcome.answer->value, c.text);
    }

    const hull::testing::Outcome push =
        hull::testing::run(channels, {"plugin:__hull_channel__|push", Json::object(), {}});
    EXPECT_FALSE(push.handled);
    EXPECT_FALSE(push.answer) << "answered a command it does not have";
}

} // namespace
