/*
 * Calls the application section's listener commands by name with JSON arguments and compares the
 * answers as text. One section object serves the whole test, so ids and listeners carry over from
 * call to call and the order of the calls matters. The valid calls come first, then those with
 * missing or mistyped arguments.
 */
#include "answer_text.hpp"
#include "hull/sections/app.hpp"
#include "section_call.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using hull::Json;

TEST(AppSection, KeepsListenersForApplicationEventsUntilRemovedOrTheirPageIsLeft)
{
    const hull::Config config{.identifier = "org.vorn.vorn"};
    const hull::PackageInfo package{.name = "vorn", .version = {1, 2, 0}};
    hull::AppSection section(config, package);
    // Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    // A call without an answer still yields the text "unanswered", so the caller's comparison
    // fails too.
    const auto answer = [&](std::string_view command, const Json& args, const std::string& webview = "main") {
        const hull::testing::Outcome outcome = hull::testing::call(section, command, args, webview);
        EXPECT_TRUE(outcome.handled && outcome.answer);
        return hull::testing::answer_text(outcome);
    };
    EXPECT_EQ(answer("register_listener", {{"event", "exit-requested"}, {"handler", 3}}), "ok: 1");
    EXPECT_EQ(answer("register_listener", {{"event", "exit-requested"}, {"handler", 4}}), "ok: 2");
    EXPECT_EQ(answer("remove_listener", {{"event", "exit-requested"}, {"id", 1}}), "ok: null");
    // Removing one that is gone, or another web view's, changes nothing and is no error.
    EXPECT_EQ(answer("remove_listener", {{"event", "exit-requested"}, {"id", 1}}), "ok: null");
    EXPECT_EQ(answer("remove_listener", {{"event", "exit-requested"}, {"id", 2}}, "other"), "ok: null");
    section.release_webview("main");
    // Ids go on counting after a page was left.
    EXPECT_EQ(answer("register_listener", {{"event", "reopen"}, {"handler", 5}}), "ok: 3");

    struct Case {
        std::string_view command;
        Json args;
        std::string error;
    };
    // With both keys missing, the error names `event`. An id given as the string "1" is refused,
    // not converted to a number.
    const std::vector<Case> cases{
        {"register_listener", Json::object(), "command register_listener missing required key event"},
        {"register_listener", {{"event", "exit-requested"}}, "command register_listener missing required key handler"},
        {"remove_listener", {{"event", "exit-requested"}, {"id", "1"}}, "invalid type: string \"1\", expected u32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        // Derives the key the error must name: without `event` it is "event"; with it, "id" for
        // remove_listener and "handler" for register_listener.
        const std::string key =
            c.args.contains("event") ? (c.command == "remove_listener" ? "id" : "handler") : "event";
        EXPECT_EQ(answer(c.command, c.args), hull::testing::argument_error(c.command, key, c.error));
    }
}

} // namespace
