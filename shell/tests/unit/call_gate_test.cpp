/*
 * Sends raw command messages through a real bridge and checks what comes back: an answer, an error
 * text or silence. A message first has to carry the run's key and usable callback ids, or it is
 * dropped with one line on stderr. A plugin command is then looked up in the permission table by
 * window and page origin and goes on to the shell's sections, while other commands go to vorn's
 * own handler. The Gate class wires these parts to a fake desktop and records what passes, so that
 * a test can tell a refused call from one that ran.
 */
#include "answer_text.hpp"
#include "fake_backend.hpp"
#include "hull/base/names.hpp"
#include "hull/bridge/call_gate.hpp"
#include "hull/sections/opener.hpp"
#include "hull/sections/sections.hpp"
#include "vorn/config.hpp"
#include "vorn/greet.hpp"
#include "vorn/permissions.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using hull::Json;

// The key the bridge expects. It is compared exactly: the table below has a row whose key differs
// just in the case of its last letter, and another with the first half alone, and both are
// dropped.
constexpr std::string_view key = "0123456789abcdef0123456789abcdef";

// The gate wired as the application wires it: vorn's table and command handler, and the shell's real
// sections behind their router, acting on a fake desktop with the window `main`. The opener tells a
// stand-in desktop what it opens. Every plugin call is recorded on its way to the router.
class Gate {
public:
    // The receiver and the opener's actions capture `this`, so a Gate has to stay where it was
    // constructed; a copied or moved one would still call into the old object.
    explicit Gate(hull::PermissionTable table = vorn::permission_table())
        : m_table(std::move(table))
        , m_sections(hull::with_shell_sections(application_sections(), m_config, vorn::package_info(), backend))
        , m_bridge(m_table, std::string(key),
                   hull::Receivers{[this](const hull::CommandName& name, const hull::Invocation& call,
                                          hull::Responder& responder) { return plugin(name, call, responder); },
                                   &vorn::handle_command})
    {
        // Window commands act on this entry, and its resizable flag is what
        // `plugin:window|is_resizable` reports in the routing test.
        backend.windows["main"] = {.resizable = true};
        // The sections are started before a test can send anything. EXPECT is used because
        // GoogleTest's ASSERT macros return from the function, which does not compile in a
        // constructor.
        EXPECT_TRUE(m_sections.start(backend, m_config.service_settings).ok());
    }

    // "ok: <value>", "error: <text>" or "dropped"; fails the test when a call is answered twice.
    std::string send(std::string_view message, std::string_view window = "main",
                     std::string_view url = "hull://localhost/", hull::ByteItems bytes = {})
    {
        // The answer callback writes into this local list, so the helper suits calls that are
        // answered before receive returns. Keeping a list instead of a single value is what makes
        // a second answer visible.
        std::vector<hull::Answer> answers;
        m_bridge.receive(
            message,
            {std::string(window), std::string(window), std::string(url)},
            [&](hull::Answer answer) { answers.push_back(std::move(answer)); },
            std::move(bytes));
        EXPECT_LE(answers.size(), 1u);
        if (answers.empty())
            return "dropped";
        return hull::testing::answer_text(answers.front());
    }

    hull::testing::FakeBackend backend;
    // Addresses that reached the opener's open-url action, in order. Nothing is really opened.
    std::vector<std::string> opened;
    // Copies of the calls the bridge let through to the sections, with the scopes it attached.
    // Application commands such as `greet` take the other receiver and do not show up here.
    std::vector<hull::Invocation> plugin_calls;
    // Runs inside the plugin receiver, after the call is recorded and before it is routed, so a
    // test can make the receiver throw.
    std::function<void()> plugin_hook;

private:
    std::vector<hull::SectionPtr> application_sections()
    {
        std::vector<hull::SectionPtr> sections;
        // Both actions report success at once. The first also notes the address; the second, which
        // takes a path, records nothing.
        sections.push_back(hull::make_opener_section(
            {.intercept_links = true},
            {[this](std::string_view url, hull::Backend::Done done) {
                 opened.emplace_back(url);
                 done(hull::Ok{});
             },
             [](std::string_view, const std::vector<std::string>&, hull::Backend::Done done) { done(hull::Ok{}); }}));
        return sections;
    }

    // Recording comes before the hook, so a call whose hook throws is still in the list.
    bool plugin(const hull::CommandName& name, const hull::Invocation& call, hull::Responder& responder)
    {
        plugin_calls.push_back(call);
        if (plugin_hook)
            plugin_hook();
        return m_sections.route(name, call, responder);
    }

    // Members are initialised in the order they are declared, whatever the constructor's list
    // says. The sections are built from m_config and the backend, and the bridge from m_table, so
    // each of these has to be declared before its user.
    hull::PermissionTable m_table;
    hull::Config m_config = vorn::configuration();
    hull::Sections m_sections;
    hull::Bridge m_bridge;
};

// Builds the message text by hand. The command and the key are escaped as JSON strings, but the
// payload is pasted in as it is and must already be JSON. With the defaults, `greet` becomes a
// `cmd` of "greet", callback 11, error 12, the run's key and an empty object as payload.
std::string message(std::string_view command, std::string_view payload = "{}", std::string_view with_key = key)
{
    return R"({"cmd":)" + Json(command).dump() + R"(,"callback":11,"error":12,"key":)" + Json(with_key).dump() +
           R"(,"payload":)" + std::string(payload) + "}";
}

TEST(CallGate, DecidesByCommandWindowOriginAndKey)
{
    const std::string greeting = "ok: Hello, Ada! You've been greeted from C++!";
    struct Case {
        std::string_view command;
        std::string_view window;
        std::string_view url;
        std::string_view with_key;
        std::string_view payload;
        std::string expected;
    };
    const std::string_view local = "hull://localhost/";
    const std::vector<Case> cases{
        // The page's five window commands, and what else the table holds.
        {"plugin:window|minimize", "main", local, key, R"({"label":"main"})", "ok: null"},
        {"plugin:window|toggle_maximize", "main", local, key, R"({"label":"main"})", "ok: null"},
        {"plugin:window|close", "main", local, key, R"({"label":"main"})", "ok: null"},
        {"plugin:window|start_dragging", "main", local, key, "{}", "ok: null"},
        {"plugin:window|internal_toggle_maximize", "main", "hull://localhost", key, "{}", "ok: null"},
        {"plugin:app|hull_version", "main", local, key, "{}", "ok: " + std::string(hull::shell_version)},
        // Commands the table does not hold.
        {"plugin:window|set_title",
         "main",
         local,
         key,
         R"({"title":"x"})",
         "error: Command plugin:window|set_title not allowed by ACL"},
        {"plugin:window|maximize",
         "main",
         local,
         key,
         "{}",
         "error: Command plugin:window|maximize not allowed by ACL"},
        {"plugin:window|hide", "main", local, key, "{}", "error: Command plugin:window|hide not allowed by ACL"},
        {"plugin:opener|open_path",
         "main",
         local,
         key,
         R"({"path":"/"})",
         "error: Command plugin:opener|open_path not allowed by ACL"},
        {"plugin:window|Minimize",
         "main",
         local,
         key,
         "{}",
         "error: Command plugin:window|Minimize not allowed by ACL"},
        {"plugin:window", "main", local, key, "{}", "error: Command plugin:window not allowed by ACL"},
        {"plugin:", "main", local, key, "{}", "error: Command plugin: not allowed by ACL"},
        // Granted to `main` on local pages only.
        {"plugin:window|minimize",
         "other",
         local,
         key,
         "{}",
         "error: Command plugin:window|minimize not allowed by ACL"},
        {"plugin:window|minimize",
         "main",
         "https://example.com/",
         key,
         "{}",
         "error: Command plugin:window|minimize not allowed by ACL"},
        {"plugin:window|minimize",
         "main",
         "hull://localhost.example/",
         key,
         "{}",
         "error: Command plugin:window|minimize not allowed by ACL"},
        {"plugin:window|minimize", "main", "", key, "{}", "error: Command plugin:window|minimize not allowed by ACL"},
        // Granted, but the shell has no such section.
        {"plugin:tray|new", "main", local, key, "{}", "error: Command plugin:tray|new not found"},
        // The opener's address check behind the gate.
        {"plugin:opener|open_url", "main", local, key, R"({"url":"https://example.com/"})", "ok: null"},
        {"plugin:opener|open_url",
         "main",
         local,
         key,
         R"({"url":"ftp://example.com/"})",
         "error: Not allowed to open url ftp://example.com/"},
        {"plugin:opener|open_url",
         "main",
         "https://example.com/",
         key,
         R"({"url":"https://example.com/"})",
         "error: Command plugin:opener|open_url not allowed by ACL"},
        // Application commands are not looked up: any window, any page.
        {"greet", "main", local, key, R"({"name":"Ada"})", greeting},
        {"greet", "other", "https://example.com/", key, R"({"name":"Ada"})", greeting},
        {"greet",
         "main",
         local,
         key,
         "{}",
         "error: invalid args `name` for command `greet`: command greet missing required key name"},
        {"Greet", "main", local, key, R"({"name":"Ada"})", "error: Command Greet not found"},
        {"greet ", "main", local, key, R"({"name":"Ada"})", "error: Command greet  not found"},
        {"", "main", local, key, "{}", "error: Command  not found"},
        // The channel fetch needs no grant.
        {"plugin:__hull_channel__|fetch",
         "other",
         "https://example.com/",
         key,
         R"({"channelId":3})",
         "error: channel 3 not found"},
        {"plugin:__hull_channel__|other",
         "main",
         local,
         key,
         "{}",
         "error: Command plugin:__hull_channel__|other not allowed by ACL"},
        // Without this run's key nothing runs and nothing is answered.
        {"plugin:window|minimize", "main", local, "0123456789abcdef0123456789abcdeF", "{}", "dropped"},
        {"plugin:window|minimize", "main", local, "0123456789abcdef", "{}", "dropped"},
        {"greet", "main", local, "", R"({"name":"Ada"})", "dropped"},
        {"plugin:__hull_channel__|fetch", "main", local, "nope", R"({"channelId":3})", "dropped"},
    };
    // Dropped calls write to stderr, and the capture keeps that out of the test log. GoogleTest
    // allows one stderr capture at a time, so it spans the whole loop and must be ended below.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from " + std::string(c.window) + " at " + std::string(c.url));
        // A new gate for each row, so that plugin_calls holds nothing from earlier rows.
        Gate gate;
        EXPECT_EQ(gate.send(message(c.command, c.payload, c.with_key), c.window, c.url), c.expected);
        // Silence alone could also mean that a command ran without answering; the empty list shows
        // that no section was reached.
        if (c.expected == "dropped") {
            EXPECT_TRUE(gate.plugin_calls.empty());
        }
    }
    testing::internal::GetCapturedStderr();
}

TEST(CallGate, DropsCallsItCannotAnswerWithOneLineThatNamesNoKey)
{
    const std::string sent_key = "guessed-key-123";
    // These fail in one of two ways: the right key cannot be read from a well-formed message, or
    // the key is right but there are no usable callback ids to answer to, as with a callback of
    // -1. Several contain a key in broken text, where a parser's error message could easily quote
    // it.
    const std::vector<std::string> unanswerable{
        message("greet", R"({"name":"Ada"})", sent_key),
        R"({"cmd":"greet","callback":1,"error":2,"payload":{}})",
        "not json " + std::string(key),
        R"({"cmd":"greet","key":)" + Json(key).dump() + " oops", // broken right after the key
        R"({"cmd":"greet","key":)" + Json(sent_key).dump() + "}}",
        "[" + Json(key).dump() + "]",
        R"({"cmd":"greet","key":)" + Json(key).dump() + R"(,"payload":{}})", // no callbacks
        R"({"cmd":"greet","callback":-1,"error":2,"key":)" + Json(key).dump() + R"(,"payload":{}})",
    };
    for (std::size_t i = 0; i < unanswerable.size(); ++i) {
        SCOPED_TRACE(i);
        Gate gate;
        // The capture starts after the gate is built, so the line count below covers this one
        // message and not the set-up.
        testing::internal::CaptureStderr();
        const std::string outcome = gate.send(unanswerable[i], "main", "hull://localhost/");
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome, "dropped");
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
        EXPECT_TRUE(diagnostics.starts_with("hull: dropped a command message from window \"main\"")) << diagnostics;
        // Neither the run's key nor the one that was sent may reach the log, even when the message
        // could not be parsed.
        EXPECT_EQ(diagnostics.find(key), std::string::npos);
        EXPECT_EQ(diagnostics.find(sent_key), std::string::npos);
    }
}

TEST(CallGate, AnswersBrokenCallsThatCarryTheKey)
{
    Gate gate;
    // The part each message shares, without its braces. With the key and both callback ids intact,
    // the bridge knows where to send an error, so the faults below are answered and not dropped.
    const std::string envelope = R"("callback":1,"error":2,"key":)" + Json(key).dump();
    EXPECT_EQ(gate.send("{" + envelope + R"(,"cmd":"greet"})"), "error: invalid command message: `payload` is missing");
    EXPECT_EQ(gate.send("{" + envelope + R"(,"cmd":5,"payload":{}})"),
              "error: invalid command message: `cmd` must be a string, found integer `5`");
    // In a raw string the escape reaches the JSON parser as written. It is half of a surrogate
    // pair, which fits the JSON grammar but stands for no character.
    EXPECT_EQ(gate.send("{" + envelope + R"(,"cmd":"greet","payload":{"name":"\ud800"}})"),
              "error: invalid command message: a string in it holds an unpaired UTF-16 surrogate");
    // An ordinary string literal this time, because the byte 0xFF itself has to be in the message.
    EXPECT_EQ(gate.send("{" + envelope + ",\"cmd\":\"greet\",\"payload\":{\"name\":\"\xFF\"}}"),
              "error: invalid command message: it is not valid UTF-8");
    // 100000 nested arrays against a limit of 128. A parser that called itself once per level
    // could run out of stack here, so the depth has to be refused before that.
    EXPECT_EQ(gate.send("{" + envelope + R"(,"cmd":"greet","payload":)" + std::string(100000, '[') +
                        std::string(100000, ']') + "}"),
              "error: invalid command message: it is nested deeper than 128 levels");
    // The bytes travel beside the message, which has `bytes` in place of `payload`. The envelope
    // is accepted, and the call fails later, when greet asks for a named argument that a bytes
    // payload cannot have.
    EXPECT_EQ(
        gate.send(
            "{" + envelope + R"(,"cmd":"greet","bytes":0})", "main", "hull://localhost/", {{{'A', 'd', 'a'}}, 1, 3}),
        "error: invalid args `name` for command `greet`: command greet expected a value for key name but the "
        "IPC call used a bytes payload");
    EXPECT_TRUE(gate.plugin_calls.empty());
}

TEST(CallGate, HandsScopesToSectionCommandsOnly)
{
    Gate gate;
    EXPECT_EQ(gate.send(message("plugin:opener|open_url", R"({"url":"tel:1"})")), "ok: null");
    EXPECT_EQ(gate.send(message("plugin:window|close", "{}")), "ok: null");
    ASSERT_EQ(gate.plugin_calls.size(), 2u);
    // The four allow entries come from the grant for open_url in vorn's table, so a change there
    // changes this count. The close command is granted without scopes and arrives with an empty
    // list.
    EXPECT_EQ(gate.plugin_calls[0].scopes.allow.size(), 4u);
    EXPECT_TRUE(gate.plugin_calls[1].scopes.allow.empty());
    EXPECT_EQ(gate.plugin_calls[1].caller.url, "hull://localhost/");
    EXPECT_EQ(gate.opened, std::vector<std::string>{"tel:1"});
}

TEST(CallGate, RoutesGrantedCallsToTheRowsOfTheirSection)
{
    Gate gate;
    EXPECT_EQ(gate.send(message("plugin:window|minimize", R"({"label":"main"})")), "ok: null");
    EXPECT_EQ(gate.send(message("plugin:window|start_dragging")), "ok: null");
    EXPECT_EQ(gate.send(message("plugin:window|is_resizable")), "ok: true");
    // The permission lookup uses the window that sent the call, not the label in its payload. A
    // call from `main` about `ghost` therefore passes the gate and fails in the section.
    EXPECT_EQ(gate.send(message("plugin:window|close", R"({"label":"ghost"})")),
              "error: window not found: no window is labelled `ghost`");
    EXPECT_EQ(gate.send(message("plugin:webview|webview_size", R"({"label":"ghost"})")),
              "error: webview not found: no webview is labelled `ghost`");
    // The version comes from vorn::package_info() and has to be changed here whenever that
    // changes.
    EXPECT_EQ(gate.send(message("plugin:app|version")), "ok: 1.2.0");
    EXPECT_EQ(gate.send(message("plugin:path|join", R"({"paths":["a","b"]})")), "ok: a/b");
    EXPECT_EQ(gate.send(message("plugin:event|emit", R"({"event":7})")),
              "error: invalid args `event` for command `emit`: invalid type: integer `7`, expected a string");
    // Just the two actions that succeeded are listed: asking is_resizable performs nothing, and
    // the close for `ghost` stopped before any action.
    const std::vector<std::pair<std::string, hull::WindowAction>> performed{
        {"main", hull::WindowAction::minimize},
        {"main", hull::WindowAction::start_dragging},
    };
    EXPECT_EQ(gate.backend.performed, performed);
}

TEST(CallGate, TurnsAReceiversExceptionIntoARejection)
{
    Gate gate;
    // close is granted to `main`, so the call gets as far as the hook. The bridge has to catch the
    // exception and pass its text on, or the page would wait for an answer that never comes.
    gate.plugin_hook = [] { throw std::runtime_error("boom"); };
    EXPECT_EQ(gate.send(message("plugin:window|close")), "error: Command plugin:window|close failed: boom");
}

TEST(CallGate, LooksUpApplicationCommandsWhenTheApplicationHasPermissions)
{
    hull::PermissionTable table;
    // This flag turns on the lookup for commands without the `plugin:` prefix. With vorn's own
    // table the same `greet` from the window `other` is answered, as the large table above shows;
    // here the grant names `main` on local pages, so `other` is refused.
    table.has_app_permissions = true;
    table.allowed["greet"] = {hull::GrantEntry{hull::OriginKind::local, "", {"main"}, {}, std::nullopt}};
    Gate gate(std::move(table));
    EXPECT_EQ(gate.send(message("greet", R"({"name":"Ada"})")), "ok: Hello, Ada! You've been greeted from C++!");
    EXPECT_EQ(gate.send(message("greet", R"({"name":"Ada"})"), "other"), "error: Command greet not allowed by ACL");
}

TEST(CallGate, WithoutAKeyNothingGetsThrough)
{
    hull::PermissionTable table = vorn::permission_table();
    std::vector<hull::Answer> answers;
    // An empty key must not count as a match for the empty key in the message below. The plugin
    // receiver can be null because `greet` is an application command and would go to the other
    // one.
    hull::Bridge bridge(table, "", hull::Receivers{nullptr, &vorn::handle_command});
    testing::internal::CaptureStderr();
    bridge.receive(message("greet", R"({"name":"Ada"})", ""),
                   {"main", "main", "hull://localhost/"},
                   [&](hull::Answer answer) { answers.push_back(answer); });
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(answers.empty());
}

TEST(CallGate, ClassifiesTheShellsOwnOriginAsLocal)
{
    // The bare origin and an address below it must both count as local, since grants for local
    // pages depend on this result.
    EXPECT_EQ(hull::origin_of(hull::page_origin).kind, hull::OriginKind::local);
    EXPECT_EQ(hull::origin_of(std::string(hull::page_origin) + "/index.html").kind, hull::OriginKind::local);
}

} // namespace
