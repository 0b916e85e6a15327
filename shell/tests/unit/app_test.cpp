// The builder and the built application on the fake backend: which section answers a command, which
// scripts a page gets in which order, where its web view starts, and what a window that cannot be
// created does to the run.

#include "answer_text.hpp"
#include "fake_backend.hpp"
#include "hull/app.hpp"
#include "hull/js/scripts.hpp"
#include "hull/sections/opener.hpp"
#include "hull/webview/committed_document.hpp"
#include "vorn/config.hpp"
#include "vorn/context.hpp"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using hull::Json;
using hull::testing::FakeBackend;

constexpr std::string_view key = "test-invoke-key";

// A section whose one command, `join`, answers with the section's own text, to see which section a
// call reached.
class Answering final : public hull::Section {
public:
    Answering(std::string_view name, std::string answer)
        : Section(name, {{"join", [answer](const hull::Invocation&) { return hull::Result<Json>(answer); }}})
    {
    }
};

// vorn's own context (its permission table, page files and script interface) around `config`.
hull::Context vorn_context(hull::Config config)
{
    return vorn::assemble_context(std::move(config), vorn_embedded_assets);
}

struct Built {
    std::unique_ptr<hull::App> app;
    FakeBackend* backend = nullptr;
};

Built build(hull::Builder builder, hull::Context context)
{
    auto backend = std::make_unique<FakeBackend>();
    FakeBackend* fake = backend.get();
    auto app = builder.build(std::move(context), std::move(backend), std::string(key));
    EXPECT_TRUE(app.ok()) << (app ? "" : app.error());
    return {app ? std::move(app).value() : nullptr, fake};
}

// The answer to one call from the window `main`, as "ok: <value>" or "error: <text>".
std::string send(hull::App& app, std::string_view command, const Json& args)
{
    const Json message{{"cmd", command}, {"callback", 1}, {"error", 2}, {"key", key}, {"payload", args}};
    std::string outcome = "no answer";
    app.receive(message.dump(), {"main", "main", "hull://localhost/"}, [&](const hull::Answer& answer) {
        outcome = hull::testing::answer_text(answer);
    });
    return outcome;
}

TEST(Builder, TheApplicationsSectionsComeBeforeTheShellsOwnAndALaterOneReplacesAnEarlier)
{
    const Json join{{"paths", {"a", "b"}}};
    {
        Built built = build(hull::Builder::with_defaults(), vorn_context(vorn::configuration()));
        EXPECT_EQ(send(*built.app, "plugin:path|join", join), "ok: a/b");
        EXPECT_EQ(send(*built.app, "plugin:tray|new", Json::object()), "error: Command plugin:tray|new not found");
    }
    hull::Builder builder = hull::Builder::with_defaults();
    builder.register_section([](hull::Backend&) { return std::make_unique<Answering>("path", "first"); });
    builder.register_section([](hull::Backend&) { return std::make_unique<Answering>("path", "second"); });
    Built built = build(std::move(builder), vorn_context(vorn::configuration()));
    EXPECT_EQ(send(*built.app, "plugin:path|join", join), "ok: second");
}

// What the web view of `label` gets, rendered the way the application renders it.
std::vector<std::string> rendered(const std::vector<std::string_view>& names, std::string_view label)
{
    const hull::ScriptValues values{key, label, label, "hull://localhost"};
    std::vector<std::string> list;
    for (std::string_view name : names) {
        for (const hull::scripts::Script& script : hull::scripts::in_order) {
            if (script.name == name)
                list.push_back(hull::render_script(script.source, values));
        }
    }
    return list;
}

TEST(App, APageGetsTheScriptsItsSectionsAskForInTheOrderOfTheScriptList)
{
    struct Case {
        std::string_view description;
        bool opener;
        bool global_interface;
        std::vector<std::string_view> expected;
    };
    const std::vector<Case> cases{
        {"vorn's set-up",
         true,
         true,
         {"bridge",
          "transport",
          "identity",
          "core",
          "opener_links",
          "path",
          "event",
          "drag",
          "api",
          "api_opener",
          "api_menu"}},
        {"no opener, no global interface",
         false,
         false,
         {"bridge", "transport", "identity", "core", "path", "event", "drag"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        hull::Builder builder = hull::Builder::with_defaults();
        if (c.opener)
            builder.register_section([](hull::Backend& backend) {
                return hull::make_opener_section({.intercept_links = true}, hull::opener_actions(backend));
            });
        hull::Config config = vorn::configuration();
        config.global_script_interface = c.global_interface;
        Built built = build(std::move(builder), vorn_context(config));
        ASSERT_TRUE(built.app->run([](hull::RunEvent) {}).ok());
        ASSERT_EQ(built.backend->created.size(), 1u);
        EXPECT_EQ(built.backend->created[0].setup.document_scripts, rendered(c.expected, "main"));
        // The courier, which holds the key, goes into the shell's own world, whatever the page asks for.
        EXPECT_EQ(built.backend->created[0].setup.shell_world_scripts, rendered({"courier"}, "main"));
    }
}

TEST(App, AWebViewStartsAtTheShellsOriginAndServesItsPage)
{
    Built built = build(hull::Builder::with_defaults(), vorn_context(vorn::configuration()));
    ASSERT_TRUE(built.app->run([](hull::RunEvent) {}).ok());
    ASSERT_EQ(built.backend->created.size(), 1u);
    const hull::WebviewSetup& setup = built.backend->created[0].setup;
    EXPECT_EQ(setup.origin, "hull://localhost");
    EXPECT_EQ(setup.start_url, "hull://localhost/");
    const hull::Response page = setup.serve(setup.start_url);
    EXPECT_EQ(page.status, 200);
}

TEST(App, EveryWindowGetsTheIconUnpackedToItsFullSize)
{
    Built built = build(hull::Builder::with_defaults(), vorn_context(vorn::configuration()));
    ASSERT_TRUE(built.app->run([](hull::RunEvent) {}).ok());
    ASSERT_EQ(built.backend->created.size(), 1u);
    const hull::Icon& icon = built.backend->created[0].setup.icon;
    ASSERT_EQ(icon.width, 256u);
    ASSERT_EQ(icon.height, 256u);
    ASSERT_EQ(icon.rgba.size(), 256u * 256u * 4u);
    // The pixels themselves, not a buffer of the right size: an opaque white corner, and the dark
    // letters across the middle row.
    const auto pixel = [&](std::size_t x, std::size_t y) { return icon.rgba.subspan((y * 256 + x) * 4, 4); };
    EXPECT_TRUE(std::ranges::equal(pixel(0, 0), std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    std::size_t dark = 0;
    for (std::size_t x = 0; x < 256; ++x)
        dark += pixel(x, 128)[0] < 64 ? 1 : 0;
    EXPECT_GT(dark, 20u);
}

TEST(App, WhatAPageMadeIsReleasedWhenTheBackendSaysItsPageWasLeft)
{
    Built built = build(hull::Builder::with_defaults(), vorn_context(vorn::configuration()));
    ASSERT_TRUE(built.app->run([](hull::RunEvent) {}).ok());
    ASSERT_EQ(built.backend->created.size(), 1u);
    const Json pixel{{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}};
    ASSERT_EQ(send(*built.app, "plugin:image|new", pixel), "ok: 1");
    EXPECT_EQ(send(*built.app, "plugin:image|size", {{"rid", 1}}), R"(ok: {"height":1,"width":1})");

    built.backend->created[0].setup.on_page_left();
    EXPECT_EQ(send(*built.app, "plugin:image|size", {{"rid", 1}}),
              "error: invalid args `rid` for command `size`: resource 1 is not open in this web view: it was "
              "closed, or released when its page was left");
    // The next page's first image gets a new number: ids are never handed out twice.
    EXPECT_EQ(send(*built.app, "plugin:image|new", pixel), "ok: 2");
}

// What the desktop reports reaches the shell's own sections: a drag step the page's event listeners,
// an item chosen on screen the menu section, which turns a check item over.
TEST(App, DragStepsAndChosenMenuItemsReachTheShellsSections)
{
    Built built = build(hull::Builder::with_defaults(), vorn_context(vorn::configuration()));
    ASSERT_TRUE(built.app->run([](hull::RunEvent) {}).ok());
    ASSERT_EQ(built.backend->created.size(), 1u);
    built.backend->windows["main"] = {};
    ASSERT_EQ(send(*built.app, "plugin:event|listen", {{"event", "hull://drag-over"}, {"handler", 5}}), "ok: 1");

    ASSERT_TRUE(built.backend->created[0].setup.on_drag);
    built.backend->created[0].setup.on_drag(hull::DragEvent{hull::DragPhase::over, "", 3, 4});
    ASSERT_EQ(built.backend->scripts.size(), 1u);
    EXPECT_EQ(built.backend->scripts[0].first, "main");
    EXPECT_NE(built.backend->scripts[0].second.find(R"("event":"hull://drag-over")"), std::string::npos);

    const auto item = std::make_shared<hull::MenuNode>(hull::MenuKind::check, "wrap");
    ASSERT_TRUE(built.backend->menu_listener);
    built.backend->menu_listener("main", item);
    EXPECT_TRUE(item->checked);
    EXPECT_EQ(built.backend->changed, std::vector<const hull::MenuNode*>{item.get()});
}

// The backend hands the web view's load steps to a CommittedDocument and sends each call with its
// address; here the steps are those the engine reports for each navigation.
TEST(App, CallsAreJudgedByTheCommittedDocumentAndAPageEndsOnlyWhenTheNextCommits)
{
    Built built = build(hull::Builder::with_defaults(), vorn_context(vorn::configuration()));
    ASSERT_TRUE(built.app->run([](hull::RunEvent) {}).ok());
    ASSERT_EQ(built.backend->created.size(), 1u);
    const hull::WebviewSetup& setup = built.backend->created[0].setup;
    hull::CommittedDocument document(setup.on_page_left);
    const auto call = [&](std::string_view command, const Json& args) {
        const Json message{{"cmd", command}, {"callback", 1}, {"error", 2}, {"key", key}, {"payload", args}};
        std::string outcome = "no answer";
        setup.on_message(message.dump(), {}, {"main", "main", document.address()}, [&](const hull::Answer& answer) {
            outcome = hull::testing::answer_text(answer);
        });
        return outcome;
    };
    const auto navigate = [&](std::initializer_list<std::string_view> addresses) {
        document.on_load(hull::LoadStep::started, *addresses.begin());
        for (const std::string_view address : addresses)
            document.on_load(hull::LoadStep::redirected, address);
    };
    const Json pixel{{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}};
    const std::string refused = "error: Command plugin:image|new not allowed by ACL";
    const std::string released = "error: invalid args `rid` for command `size`: resource 1 is not open in this "
                                 "web view: it was closed, or released when its page was left";

    navigate({"hull://localhost/"});
    EXPECT_EQ(call("plugin:image|new", pixel), refused); // nothing committed yet
    document.on_load(hull::LoadStep::committed, "hull://localhost/");
    ASSERT_EQ(call("plugin:image|new", pixel), "ok: 1");

    // A load that never commits (a response the engine cannot show) leaves the page and its grants.
    navigate({"https://example.com/file.bin"});
    EXPECT_EQ(call("plugin:image|size", {{"rid", 1}}), R"(ok: {"height":1,"width":1})");

    // A foreign document commits: the page is left. While that document loads the shell's origin
    // (here through a redirect), its calls are still its own, refused, until the shell's page commits.
    navigate({"https://example.com/", "https://example.com/next"});
    document.on_load(hull::LoadStep::committed, "https://example.com/next");
    navigate({"https://example.com/go", "hull://localhost/"});
    EXPECT_EQ(call("plugin:image|new", pixel), refused);
    document.on_load(hull::LoadStep::committed, "hull://localhost/");
    document.on_load(hull::LoadStep::finished, "hull://localhost/");
    EXPECT_EQ(call("plugin:image|size", {{"rid", 1}}), released);
    EXPECT_EQ(call("plugin:image|new", pixel), "ok: 2");

    document.on_webview_gone();
    EXPECT_EQ(call("plugin:image|size", {{"rid", 2}}),
              "error: invalid args `rid` for command `size`: resource 2 is not open in this web view: it was "
              "closed, or released when its page was left");
}

TEST(App, AWindowThatCannotBeCreatedEndsTheLoopAndFailsTheRun)
{
    const hull::WindowConfig main = vorn::configuration().windows[0];
    const std::array windows{main,
                             hull::WindowConfig{.label = "second", .url = "index.html"},
                             hull::WindowConfig{.label = "third", .url = "index.html"}};
    hull::Config config = vorn::configuration();
    config.windows = windows;

    std::vector<hull::RunEvent> events;
    const auto record = [&](hull::RunEvent event) { events.push_back(event); };
    {
        Built built = build(hull::Builder::with_defaults(), vorn_context(config));
        EXPECT_TRUE(built.app->run(record).ok());
        EXPECT_EQ(built.backend->created.size(), 3u);
        EXPECT_EQ(built.backend->quit_calls, 0);
        EXPECT_EQ(events, (std::vector{hull::RunEvent::ready, hull::RunEvent::exit_requested, hull::RunEvent::exit}));
    }
    events.clear();
    Built built = build(hull::Builder::with_defaults(), vorn_context(config));
    built.backend->failing_window = "second";
    built.backend->window_failure = "a window with the label `second` already exists";

    const hull::Status status = built.app->run(record);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Failed to setup app: a window with the label `second` already exists");
    // The loop was told to end, no window after the failed one was tried, and the run never got going.
    EXPECT_EQ(built.backend->quit_calls, 1);
    ASSERT_EQ(built.backend->created.size(), 2u);
    EXPECT_EQ(built.backend->created[1].label, "second");
    EXPECT_EQ(events, std::vector{hull::RunEvent::ready});
}

TEST(MakeInvokeKey, IsFreshHexOf256Bits)
{
    const auto first = hull::make_invoke_key();
    const auto second = hull::make_invoke_key();
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first.value().size(), 64u);
    EXPECT_EQ(first.value().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first.value(), second.value());
}

} // namespace
