#include "hull/sections/channel.hpp"

#include <gtest/gtest.h>

namespace {

using hull::Json;

TEST(ChannelService, AnswersEveryFetchWithTheMissingChannel)
{
    hull::ChannelService channels;
    struct Case {
        hull::Payload args;
        std::string_view text;
    };
    const std::vector<Case> cases{
        {Json{{"channelId", 3}}, "channel 3 not found"},
        {Json::object(), "channel (none) not found"},
        {hull::Bytes{1, 2}, "channel (none) not found"},
    };
    for (const Case& c : cases) {
        std::optional<hull::Answer> answer;
        hull::Responder responder([&](hull::Answer a) { answer = std::move(a); });
        EXPECT_TRUE(channels.handle("fetch", {std::string(hull::channel_fetch_command), c.args, {}}, responder));
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->value, c.text);
    }

    hull::Responder untouched([](hull::Answer) { ADD_FAILURE() << "answered a command it does not have"; });
    EXPECT_FALSE(channels.handle("push", {"plugin:__hull_channel__|push", Json::object(), {}}, untouched));
}

} // namespace
