/*
 * Exercises the opener section, which answers `open_url` and `reveal_item_in_dir` by asking a
 * desktop to act. `send` wraps a command in an `Invocation` with vorn's opener scope and runs it;
 * the section checks the arguments, and for addresses the scope, before it calls the actions,
 * usually those of `Desktop`, which records them. The answer follows when the action's `done`
 * callback runs, at once or when a test releases it. One test goes through `Sections` instead, to
 * show that a released page's pending answers are dropped.
 */
#include "fake_backend.hpp"
#include "hull/js/scripts.hpp"
#include "hull/sections/opener.hpp"
#include "section_call.hpp"
#include "vorn/permissions.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using hull::Json;

// vorn's own opener scope, as the call gate hands it over.
hull::ScopeLists vorn_opener_scope() { return vorn::permission_table().global_scopes.at("opener"); }

TEST(OpenerMayOpen, AllowsWebMailAndTelephoneAddressesOnly)
{
    const hull::ScopeLists scope = vorn_opener_scope();
    struct Case {
        std::string_view url;
        bool with_program;
        bool allowed;
    };
    const std::vector<Case> cases{
        {"https://example.com/a?b#c", false, true},
        {"http://example.com", false, true},
        {"mailto:someone@example.com", false, true},
        {"tel:+44123", false, true},
        {"https://", false, true},
        {"https://example.com", true, false}, // naming a program to open with matches no entry
        {"mailto:x", true, false},
        {"ftp://example.com", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"HTTPS://example.com", false, false},
        {"https:example.com", false, false},
        {" https://example.com", false, false},
        {"hull://localhost/", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + (c.with_program ? " with a program" : ""));
        EXPECT_EQ(hull::opener_may_open(scope, c.url, c.with_program), c.allowed);
    }
}

TEST(OpenerMayOpen, DenyEntriesWinAndMalformedEntriesMatchNothing)
{
    hull::ScopeLists scope = vorn_opener_scope();
    // vorn's own allow list stays in place, so the blocked address matches both lists and shows
    // that the denial prevails.
    scope.deny = {{{"url", "https://blocked.example/*"}}};
    EXPECT_FALSE(hull::opener_may_open(scope, "https://blocked.example/page", false));
    EXPECT_TRUE(hull::opener_may_open(scope, "https://open.example/page", false));

    // A bare string, a `url` that is a number and an entry without `url`: none may count as a
    // match, even though the first would fit the address if taken as a pattern.
    const hull::ScopeLists odd{{Json("https://*"), {{"url", 5}}, {{"path", "*"}}}, {}};
    EXPECT_FALSE(hull::opener_may_open(odd, "https://example.com", false));
}

// Records what the opener asked the desktop to do, and fails when told to. It answers at once, or,
// with `hold`, only when the test calls one of the `waiting` answers.
struct Desktop {
    std::vector<std::string> opened;
    // One list per request, so a call with two paths shows up as a single entry.
    std::vector<std::vector<std::string>> revealed;
    std::optional<std::string> failure;
    bool hold = false;
    std::vector<std::function<void()>> waiting;

    void answer(hull::Backend::Done done)
    {
        // The outcome is settled when the request arrives and copied into a held answer, so
        // changing `failure` afterwards doesn't affect answers already waiting.
        hull::Status status = failure ? hull::Status(hull::Error{*failure}) : hull::Status(hull::Ok{});
        if (hold)
            waiting.push_back([done = std::move(done), status] { done(status); });
        else
            done(status);
    }

    // The returned callbacks keep `this`, so a `Desktop` has to outlive the section made from
    // them: declare it before the section, and it is destroyed after it.
    hull::OpenerActions actions()
    {
        return {
            [this](std::string_view url, hull::Backend::Done done) {
                opened.emplace_back(url);
                answer(std::move(done));
            },
            [this](std::string_view, const std::vector<std::string>& paths, hull::Backend::Done done) {
                revealed.push_back(paths);
                answer(std::move(done));
            },
        };
    }
};

using hull::testing::Outcome;

// Attaches vorn's scope to the call, as the section judges addresses by the scopes in the
// invocation.
Outcome send(hull::Section& opener, std::string_view command, hull::Payload args)
{
    hull::Invocation call{
        "plugin:opener|" + std::string(command), std::move(args), {"main", "main", "hull://localhost/"}};
    call.scopes = vorn_opener_scope();
    return hull::testing::run(opener, call);
}

void expect_answer(const Outcome& outcome, bool ok, const Json& value)
{
    ASSERT_TRUE(outcome.handled);
    ASSERT_TRUE(outcome.answer.has_value());
    EXPECT_EQ(outcome.answer->ok, ok);
    EXPECT_EQ(outcome.answer->value, value);
}

TEST(OpenerSection, OpensOnlyWhatTheAddressCheckAllows)
{
    Desktop desktop;
    auto opener = hull::make_opener_section({.intercept_links = true}, desktop.actions());

    expect_answer(send(*opener, "open_url", Json{{"url", "https://example.com"}}), true, nullptr);
    // A null `with` counts as no program named, so the address is judged like the one above.
    expect_answer(send(*opener, "open_url", Json{{"url", "mailto:a@b.example"}, {"with", nullptr}}), true, nullptr);
    expect_answer(send(*opener, "open_url", Json{{"url", "ftp://example.com/x"}}),
                  false,
                  "Not allowed to open url ftp://example.com/x");
    // Naming a program turns an allowed address into a refused one, and the message still mentions
    // the address alone.
    expect_answer(send(*opener, "open_url", Json{{"url", "https://example.com"}, {"with", "firefox"}}),
                  false,
                  "Not allowed to open url https://example.com");
    expect_answer(send(*opener, "open_url", Json::object()),
                  false,
                  "invalid args `url` for command `open_url`: command open_url missing required key url");
    expect_answer(send(*opener, "open_url", Json{{"url", 5}}),
                  false,
                  "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string");
    // The address would be allowed, yet a `with` of the wrong type fails the call before anything
    // is opened.
    expect_answer(send(*opener, "open_url", Json{{"url", "https://x.example"}, {"with", 1.5}}),
                  false,
                  "invalid args `with` for command `open_url`: invalid type: floating point `1.5`, expected a string");
    // Two entries after seven calls: the refused and malformed ones never reached the desktop.
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{"https://example.com", "mailto:a@b.example"}));

    desktop.failure = "no handler for this address";
    // `tel:123` passes the scope, so this error is the desktop's own, handed on unchanged.
    expect_answer(send(*opener, "open_url", Json{{"url", "tel:123"}}), false, "no handler for this address");
}

TEST(OpenerSection, RevealsEveryPathItIsGiven)
{
    Desktop desktop;
    auto opener = hull::make_opener_section({}, desktop.actions());

    expect_answer(send(*opener, "reveal_item_in_dir", Json{{"paths", {"/tmp/a b", "relative/c"}}}), true, nullptr);
    // An empty list succeeds without bothering the desktop, which is why `revealed` below holds a
    // single entry.
    expect_answer(send(*opener, "reveal_item_in_dir", Json{{"paths", Json::array()}}), true, nullptr);
    expect_answer(send(*opener, "reveal_item_in_dir", Json{{"paths", "/tmp/a"}}),
                  false,
                  "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"/tmp/a\", "
                  "expected a sequence");
    expect_answer(send(*opener, "reveal_item_in_dir", hull::Bytes{1, 2}),
                  false,
                  "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir expected a "
                  "value for key paths but the IPC call used a bytes payload");
    EXPECT_EQ(desktop.revealed, (std::vector<std::vector<std::string>>{{"/tmp/a b", "relative/c"}}));

    desktop.failure = "no file manager";
    expect_answer(send(*opener, "reveal_item_in_dir", Json{{"paths", {"/x"}}}), false, "no file manager");
}

TEST(OpenerSection, AnswersWhenTheDesktopDoesAndNotForAPageThatHasGone)
{
    Desktop desktop;
    desktop.hold = true;
    std::vector<hull::SectionPtr> application;
    application.push_back(hull::make_opener_section({}, desktop.actions()));
    hull::Sections sections(std::move(application));

    std::vector<std::string> answers;
    // Calls go through `route`, with a responder that appends each answer's dumped value to
    // `answers`, so the order of arrival can be checked.
    const auto send_through = [&](std::string_view command, Json args) {
        hull::Invocation call{"plugin:opener|" + std::string(command), std::move(args), {"main", "main", ""}};
        call.scopes = vorn_opener_scope();
        hull::Responder responder([&answers](hull::Answer answer) { answers.push_back(answer.value.dump()); });
        ASSERT_TRUE(sections.route(*hull::split_plugin_command(call.command), call, responder));
    };
    // A refusal answers at once; an allowed address only once the desktop has answered.
    send_through("open_url", Json{{"url", "ftp://x.example"}});
    send_through("open_url", Json{{"url", "https://x.example"}});
    send_through("reveal_item_in_dir", Json{{"paths", {"/tmp/a"}}});
    EXPECT_EQ(answers, (std::vector<std::string>{R"("Not allowed to open url ftp://x.example")"}));
    ASSERT_EQ(desktop.waiting.size(), 2u);
    // Released in reverse: answers needn't come in the order of the calls.
    desktop.waiting[1]();
    desktop.waiting[0]();
    EXPECT_EQ(answers, (std::vector<std::string>{R"("Not allowed to open url ftp://x.example")", "null", "null"}));

    // A reload while the file manager thinks: its answer goes nowhere; the new page's calls are answered.
    answers.clear();
    send_through("reveal_item_in_dir", Json{{"paths", {"/tmp/b"}}});
    // Releasing `main` gives up its pending answers, not the name: a call sent for `main`
    // afterwards is answered again.
    sections.release_webview("main");
    send_through("reveal_item_in_dir", Json{{"paths", {"/tmp/c"}}});
    // Entry 2 is `/tmp/b`, sent before the release, so its answer is lost; entry 3 is `/tmp/c`.
    // That leaves a single `null`, since `answers` was cleared.
    desktop.waiting[2]();
    desktop.waiting[3]();
    EXPECT_EQ(answers, std::vector<std::string>{"null"});
}

TEST(OpenerSection, ActsThroughTheBackendItIsMadeOnAndRefusesWithoutADesktop)
{
    hull::testing::FakeBackend backend;
    auto opener = hull::make_opener_section({}, hull::opener_actions(backend));
    expect_answer(send(*opener, "open_url", Json{{"url", "https://example.com"}}), true, nullptr);
    expect_answer(send(*opener, "reveal_item_in_dir", Json{{"paths", {"/tmp/a b"}}}), true, nullptr);
    EXPECT_EQ(backend.opened, std::vector<std::string>{"https://example.com"});
    // The path reaches the backend as a file URI, with the space in `/tmp/a b` escaped as `%20`.
    EXPECT_EQ(backend.shown_in_file_manager, (std::vector<std::vector<std::string>>{{"file:///tmp/a%20b"}}));

    // Made without actions, the section still handles both commands and answers with an error that
    // says what is missing.
    auto without_desktop = hull::make_opener_section({});
    expect_answer(send(*without_desktop, "open_url", Json{{"url", "https://example.com"}}),
                  false,
                  "the opener has no desktop to open https://example.com with");
    expect_answer(send(*without_desktop, "reveal_item_in_dir", Json{{"paths", {"/a"}}}),
                  false,
                  "the opener has no file manager to show the files in");
}

TEST(OpenerSection, LeavesOtherCommandsToTheGate)
{
    Desktop desktop;
    auto opener = hull::make_opener_section({}, desktop.actions());
    // A command outside its two, even an empty name, is reported as not handled instead of being
    // answered with an error, so the caller can deal with it.
    EXPECT_FALSE(send(*opener, "open_path", Json{{"path", "/etc/passwd"}}).handled);
    EXPECT_FALSE(send(*opener, "", Json::object()).handled);
    EXPECT_TRUE(desktop.opened.empty());
}

TEST(OpenerSection, AddsTheLinkScriptOnlyWithInterception)
{
    EXPECT_EQ(hull::make_opener_section({.intercept_links = true})->document_scripts(),
              std::vector<std::string_view>{hull::scripts::opener_links});
    EXPECT_TRUE(hull::make_opener_section({})->document_scripts().empty());
}

TEST(OpenerSection, AcceptsNoSettingsOrAnObject)
{
    auto opener = hull::make_opener_section({});
    EXPECT_TRUE(opener->init(nullptr).ok());
    EXPECT_TRUE(opener->init(Json::object()).ok());
    EXPECT_TRUE(opener->init(Json{{"requireLiteralLeadingDot", true}}).ok());

    struct Case {
        Json settings;
        std::string_view found;
    };
    // Scalars are reported with their value, an array just as `sequence`.
    const std::vector<Case> cases{
        {Json::array(), "sequence"}, {"x", "string \"x\""}, {5, "integer `5`"}, {true, "boolean `true`"}};
    for (const Case& c : cases) {
        const hull::Status status = opener->init(c.settings);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(),
                  "invalid settings for the opener service: expected null or an object, found " + std::string(c.found));
    }
}

} // namespace
