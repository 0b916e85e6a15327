/*
 * Runs the greet command through vorn::handle_command and compares the exact answer texts, for
 * good names, wrong JSON types, missing keys, byte payloads and near-miss command names. The tests
 * go through the greet helper, which records whether the command was handled and what was
 * answered, and checks that the two agree. The answer has to arrive before handle_command returns,
 * because the helper counts answers right after the call.
 */
#include "vorn/greet.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using hull::Json;

// The answer stays empty when the command was not handled, so tests check handled before reading
// it.
struct Outcome {
    bool handled = false;
    std::optional<hull::Answer> answer;
};

Outcome greet(std::string command, hull::Payload args)
{
    Outcome outcome;
    int answers = 0;
    // A second answer would overwrite the first in the outcome; the counter is what reveals it.
    hull::Responder responder([&](hull::Answer answer) {
        ++answers;
        outcome.answer = std::move(answer);
    });
    outcome.handled = vorn::handle_command({std::move(command), std::move(args), {"main", "main", ""}}, responder);
    // Handled means answered exactly once; not handled means not answered at all.
    EXPECT_EQ(answers, outcome.handled ? 1 : 0);
    return outcome;
}

std::string wrapped(std::string error) { return "invalid args `name` for command `greet`: " + error; }
std::string wrong_type(std::string value) { return wrapped("invalid type: " + value + ", expected a borrowed string"); }

TEST(Greet, AnswersEachKindOfArgument)
{
    const std::string missing = wrapped("command greet missing required key name");
    struct Case {
        std::string_view args; // JSON text, read as the bridge reads a payload
        bool ok;
        std::string value;
    };
    const std::vector<Case> cases{
        {R"({"name":"World"})", true, "Hello, World! You've been greeted from C++!"},
        {R"({"name":""})", true, "Hello, ! You've been greeted from C++!"},
        {R"({"name":"World","extra":[1,2],"name2":5})", true, "Hello, World! You've been greeted from C++!"},
        {R"({"name":"  <b>\"Ada\"</b>\n\u00e9\ud83d\ude00 "})",
         true,
         "Hello,   <b>\"Ada\"</b>\n\xC3\xA9\xF0\x9F\x98\x80 ! You've been greeted from C++!"},
        {R"({"name":null})", false, wrong_type("null")},
        {R"({"name":true})", false, wrong_type("boolean `true`")},
        {R"({"name":false})", false, wrong_type("boolean `false`")},
        {R"({"name":5})", false, wrong_type("integer `5`")},
        {R"({"name":-3})", false, wrong_type("integer `-3`")},
        {R"({"name":-0})", false, wrong_type("integer `0`")},
        {R"({"name":18446744073709551615})", false, wrong_type("integer `18446744073709551615`")},
        {R"({"name":-9223372036854775808})", false, wrong_type("integer `-9223372036854775808`")},
        {R"({"name":1.5})", false, wrong_type("floating point `1.5`")},
        {R"({"name":0.1})", false, wrong_type("floating point `0.1`")},
        {R"({"name":1e300})", false, wrong_type("floating point `1e300`")},
        {R"({"name":2.0})", false, wrong_type("floating point `2`")},
        {R"({"name":-0.0})", false, wrong_type("floating point `-0`")},
        {R"({"name":18446744073709551616})", false, wrong_type("floating point `18446744073709552000`")},
        {R"({"name":["World"]})", false, wrong_type("sequence")},
        {R"({"name":[]})", false, wrong_type("sequence")},
        {R"({"name":{"first":"World"}})", false, wrong_type("map")},
        {R"({})", false, missing},
        {R"({"Name":"World"})", false, missing},
        {R"({"name ":"World"})", false, missing},
        {R"(["World"])", false, missing},
        {R"("World")", false, missing},
        {R"(null)", false, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args));
        const Outcome outcome = greet("greet", Json::parse(c.args));
        // Stops the test here if nothing was handled, since the next lines dereference the
        // optional answer.
        ASSERT_TRUE(outcome.handled);
        EXPECT_EQ(outcome.answer->ok, c.ok);
        EXPECT_EQ(outcome.answer->value, Json(c.value));
    }
}

TEST(Greet, RefusesABytesPayload)
{
    // The empty payload shows that the refusal depends on the payload being bytes, not on what
    // they hold.
    for (const hull::Bytes& bytes : {hull::Bytes{}, hull::Bytes{'W', 'o', 'r', 'l', 'd'}}) {
        const Outcome outcome = greet("greet", bytes);
        ASSERT_TRUE(outcome.handled);
        EXPECT_FALSE(outcome.answer->ok);
        EXPECT_EQ(outcome.answer->value,
                  Json(wrapped("command greet expected a value for key name but the IPC call used a bytes payload")));
    }
}

TEST(Greet, HandlesOnlyTheExactName)
{
    for (std::string_view name : {"Greet", "greet ", " greet", "GREET", "", "greet\n", "plugin:app|greet"}) {
        SCOPED_TRACE(std::string(name));
        // The arguments are valid, so only the name can be the reason for not handling the call.
        EXPECT_FALSE(greet(std::string(name), Json{{"name", "World"}}).handled);
    }
}

} // namespace
