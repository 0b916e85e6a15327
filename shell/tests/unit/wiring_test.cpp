// The shell's parts joined by wire(): the call gate in front of the sections and the application's
// handler, its lines about dropped messages, and a start that fails.

#include "answer_text.hpp"
#include "fake_backend.hpp"
#include "hull/wiring.hpp"
#include "vorn/config.hpp"
#include "vorn/permissions.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using hull::Json;
using hull::testing::FakeBackend;

constexpr std::string_view key = "wiring-test-key";

hull::Context vorn_parts()
{
    return {.config = vorn::configuration(), .package = vorn::package_info(), .permissions = vorn::permission_table()};
}

// The answer to `message` posted from the window `main`: "ok: <value>", "error: <text>" or "dropped".
std::string post(hull::Wiring& wiring, const std::string& message)
{
    std::string outcome = "dropped";
    wiring.bridge().receive(message, {"main", "main", "hull://localhost/"}, [&](const hull::Answer& answer) {
        outcome = hull::testing::answer_text(answer);
    });
    return outcome;
}

std::string call(std::string_view command, const Json& args, std::string_view with_key)
{
    return Json{{"cmd", command}, {"callback", 1}, {"error", 2}, {"key", with_key}, {"payload", args}}.dump();
}

TEST(Wiring, TheGateRoutesKeyedCallsToTheSectionsAndTheApplicationAndReportsDropsWhereItIsTold)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    const hull::Context context = vorn_parts();
    std::vector<std::string> drop_lines;
    auto wired = hull::wire(context,
                            backend,
                            std::string(key),
                            {{},
                             [](const hull::Invocation& invocation, hull::Responder& responder) {
                                 if (invocation.command != "greet")
                                     return false;
                                 responder.resolve("hello from the application");
                                 return true;
                             }},
                            [&](std::string_view line) { drop_lines.emplace_back(line); });
    ASSERT_TRUE(wired.ok()) << wired.error();
    hull::Wiring& wiring = *wired.value();

    EXPECT_EQ(post(wiring, call("plugin:path|join", {{"paths", {"a", "b"}}}, key)), "ok: a/b");
    EXPECT_EQ(post(wiring, call("greet", {{"name", "x"}}, key)), "ok: hello from the application");
    EXPECT_EQ(post(wiring, call("greet", {{"name", "x"}}, "not-the-key")), "dropped");
    ASSERT_EQ(drop_lines.size(), 1u);
    EXPECT_NE(drop_lines[0].find("the invocation key is missing or wrong"), std::string::npos) << drop_lines[0];
}

// A section whose start always fails.
class Refusing final : public hull::Section {
public:
    Refusing()
        : Section("refusing", {})
    {
    }
    hull::Status init(const Json&) override { return hull::Error{"the refusing section does not start"}; }
};

TEST(Wiring, ASectionThatDoesNotStartFailsTheWiringAndLeavesTheBackendNoListener)
{
    FakeBackend backend;
    const hull::Context context = vorn_parts();
    std::vector<hull::SectionPtr> sections;
    sections.push_back(std::make_unique<Refusing>());
    auto wired = hull::wire(context, backend, std::string(key), {std::move(sections), nullptr});
    ASSERT_FALSE(wired.ok());
    EXPECT_EQ(wired.error(), "the refusing section does not start");
    // The failed wiring is gone: a menu choice must not reach it.
    EXPECT_FALSE(backend.menu_listener);
}

} // namespace
