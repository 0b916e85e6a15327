#include "hull/sections/app.hpp"
#include "section_call.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using hull::Json;

TEST(AppSection, RefusesListenersForApplicationEventsItNeverEmits)
{
    const hull::Config config{.identifier = "org.vorn.vorn"};
    const hull::PackageInfo package{.name = "vorn", .version = {1, 2, 0}};
    hull::AppSection section(config, package);
    struct Case {
        std::string_view command;
        Json args;
        std::string error;
    };
    const std::vector<Case> cases{
        {"register_listener",
         {{"event", "exit-requested"}, {"handler", 3}},
         "the app section emits no events to pages, so a listener for `exit-requested` would never run; "
         "plugin:event|listen serves the page's own events"},
        {"remove_listener",
         {{"event", "exit-requested"}, {"channelId", 3}},
         "there is no app listener for `exit-requested` to remove: the app section emits no events to pages"},
        {"register_listener",
         Json::object(),
         "invalid args `event` for command `register_listener`: command register_listener missing required key "
         "event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        const hull::testing::Outcome outcome = hull::testing::call(section, c.command, c.args);
        ASSERT_TRUE(outcome.handled);
        ASSERT_TRUE(outcome.answer.has_value());
        EXPECT_FALSE(outcome.answer->ok);
        EXPECT_EQ(outcome.answer->value, c.error);
    }
}

} // namespace
