/*
 * Drives the event section's listen, unlisten, emit and emit_to commands against a fake desktop
 * and checks which callbacks run, where and with what message. Each test enters its windows in the
 * backend, builds a section on it and sends commands through call, which speaks for the web view
 * main when no label is passed. An accepted listen answers with the listener's id, counted from 1
 * in a new section. Emitted events become scripts in the backend; deliveries turns them into
 * records and empties the list, so the next look sees just what came since.
 */
#include "event_deliveries.hpp"
#include "fake_backend.hpp"
#include "hull/sections/event.hpp"
#include "hull/sections/page_limits.hpp"
#include "section_call.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using hull::Json;
using hull::testing::deliveries;
using hull::testing::Delivery;
using hull::testing::FakeBackend;

using hull::testing::call;
using hull::testing::Outcome;

// Builds the message a callback is expected to get. A payload of nullptr becomes JSON null, which
// is what listeners receive when the emit carried no payload.
Json message(std::string_view event, std::uint32_t id, Json payload)
{
    return {{"event", event}, {"id", id}, {"payload", std::move(payload)}};
}

TEST(EventSection, DeliveryRunsTheListenersCallbackInItsWebview)
{
    FakeBackend backend;
    // The fake keeps a script only when its label is in windows, so without this entry the emit
    // would leave nothing to check.
    backend.windows["main"] = {};
    hull::EventSection section(backend);

    const Json any = {{"kind", "Any"}};
    EXPECT_EQ(call(section, "listen", {{"event", "tick"}, {"target", any}, {"handler", 4242}}).answer->value, 1);
    EXPECT_TRUE(call(section, "emit", {{"event", "tick"}, {"payload", 5}}).answer->ok);
    ASSERT_EQ(backend.scripts.size(), 1u);
    EXPECT_EQ(backend.scripts[0].first, "main");
    // read_deliveries relies on this form: it cuts the argument out between the function's closing
    // and the last bracket, so a change to the script's ending must be made there too. The payload
    // 5 travels as the text "5" and is parsed once for all listeners. A callback's error is
    // rethrown from a timer, so the loop still reaches the next listener.
    EXPECT_EQ(backend.scripts[0].second,
              "(function (internals, delivery) { if (!internals || typeof internals.runCallback !== 'function') "
              "return; const payload = JSON.parse(delivery.payload); for (let i = 0; i < delivery.listeners.length; "
              "i++) { const listener = delivery.listeners[i]; try { internals.runCallback(listener[0], {event: "
              "delivery.event, id: listener[1], payload: payload}); } catch (error) { setTimeout(function () { throw "
              "error; }); } } })(window.__HULL_INTERNALS__, "
              "{\"event\":\"tick\",\"listeners\":[[4242,1]],\"payload\":\"5\"});");
}

// However many listeners hear an event, each web view gets one script, with the payload written once.
TEST(EventSection, AnEventReachesEachWebviewInOneScriptWithItsPayloadOnce)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    backend.windows["other"] = {};
    hull::EventSection section(backend);
    std::vector<Delivery> expected;
    const Json payload = std::string(1000, 'p');
    for (std::uint32_t i = 1; i <= 100; ++i) {
        const std::string webview = i % 4 == 0 ? "other" : "main";
        ASSERT_EQ(call(section, "listen", {{"event", "many"}, {"handler", 1000 + i}}, webview).answer->value, i);
        expected.push_back({webview, 1000 + i, message("many", i, payload)});
    }
    ASSERT_TRUE(call(section, "emit", {{"event", "many"}, {"payload", payload}}).answer->ok);
    ASSERT_EQ(backend.scripts.size(), 2u);
    // Every fourth listener is in other, which leaves 75 in main. Their pairs take about ten
    // characters each, the function text some 440 and the payload 1000, roughly 2200 together; a
    // second copy of the payload would push main's script past 3000.
    for (const auto& [webview, script] : backend.scripts)
        EXPECT_LT(script.size(), 3000u) << webview;
    std::vector<Delivery> got = deliveries(backend);
    // Deliveries come grouped by web view, while expected mixes the two. The stable sort groups
    // both alike but keeps the order inside each web view, so the comparison still checks that
    // callbacks run in the order they were registered.
    std::ranges::stable_sort(got, {}, &Delivery::webview);
    std::ranges::stable_sort(expected, {}, &Delivery::webview);
    EXPECT_EQ(got, expected);
}

TEST(EventSection, EventsReachTheListenersTheirTargetSelects)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    backend.windows["other"] = {};
    hull::EventSection section(backend);
    // 1: main hears every "tick"; 2: main hears "tick" for `other`; 3: other hears "tick" for itself;
    // 4: other hears every "tock". A missing target means any.
    ASSERT_EQ(call(section, "listen", {{"event", "tick"}, {"handler", 11}}).answer->value, 1);
    ASSERT_EQ(call(section,
                   "listen",
                   {{"event", "tick"}, {"target", {{"kind", "AnyLabel"}, {"label", "other"}}}, {"handler", 12}})
                  .answer->value,
              2);
    ASSERT_EQ(call(section, "listen", {{"event", "tick"}, {"target", "other"}, {"handler", 13}}, "other").answer->value,
              3);
    ASSERT_EQ(call(section, "listen", {{"event", "tock"}, {"target", {{"kind", "Any"}}}, {"handler", 14}}, "other")
                  .answer->value,
              4);

    const Json any = {{"kind", "Any"}};
    struct Case {
        std::string_view command;
        Json args;
        std::vector<std::pair<std::string, std::uint32_t>> reached; // web view, callback
    };
    // A plain emit passes over the listeners' targets, so 12 and 13 hear it too. emit_to compares
    // its label with the target given at listen, not with the web view: sending to main reaches 11
    // but not 12, although 12 runs in main. A label that no listener named still reaches 11, whose
    // target is any. The order in each list counts as well.
    const std::vector<Case> cases{
        {"emit", {{"event", "tick"}}, {{"main", 11}, {"main", 12}, {"other", 13}}},
        {"emit_to", {{"event", "tick"}, {"target", {{"kind", "AnyLabel"}, {"label", "main"}}}}, {{"main", 11}}},
        {"emit_to", {{"event", "tick"}, {"target", "other"}}, {{"main", 11}, {"main", 12}, {"other", 13}}},
        {"emit_to", {{"event", "tick"}, {"target", any}}, {{"main", 11}, {"main", 12}, {"other", 13}}},
        {"emit_to", {{"event", "tick"}, {"target", "nobody"}}, {{"main", 11}}},
        {"emit", {{"event", "tock"}}, {{"other", 14}}},
        {"emit", {{"event", "unheard"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        ASSERT_TRUE(call(section, c.command, c.args).answer->ok);
        std::vector<std::pair<std::string, std::uint32_t>> reached;
        for (const Delivery& delivery : deliveries(backend)) {
            reached.emplace_back(delivery.webview, delivery.handler);
            EXPECT_EQ(delivery.message["event"], c.args["event"]);
        }
        EXPECT_EQ(reached, c.reached);
    }
}

TEST(EventSection, PayloadsArriveAsTheyWereSent)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    hull::EventSection section(backend);
    ASSERT_EQ(call(section, "listen", {{"event", "data"}, {"handler", 1}}).answer->value, 1);

    // Strings that end script literals or lines, and a member that an object literal would not keep.
    const Json rich = Json::parse(R"({"__proto__": {"x": 1}, "text": "a\"b\\c\n\u2028</script>'", "list": [1.5, null,
        true], "ümlaut": "✓"})");
    for (const Json& payload : {Json(), Json(0), Json("x"), rich}) {
        SCOPED_TRACE(payload.dump());
        Json args = {{"event", "data"}};
        // Null stands for an emit without the payload argument; the listener must still get a
        // payload member, holding null.
        if (!payload.is_null())
            args["payload"] = payload;
        ASSERT_TRUE(call(section, "emit", args).answer->ok);
        const std::vector<Delivery> got = deliveries(backend);
        ASSERT_EQ(got.size(), 1u);
        // The payload has been parsed twice by now, first as a string inside the delivery and then
        // as JSON text of its own, so equality covers both layers of escaping.
        EXPECT_EQ(got[0].message, message("data", 1, payload));
    }
}

TEST(EventSection, UnlistenEndsOnlyTheCallersOwnListener)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    backend.windows["other"] = {};
    hull::EventSection section(backend);
    ASSERT_EQ(call(section, "listen", {{"event", "tick"}, {"handler", 11}}).answer->value, 1);
    ASSERT_EQ(call(section, "listen", {{"event", "tick"}, {"handler", 12}}).answer->value, 2);

    // Another web view, or the wrong event name, ends nothing; a second unlisten is harmless.
    EXPECT_TRUE(call(section, "unlisten", {{"event", "tick"}, {"eventId", 1}}, "other").answer->ok);
    EXPECT_TRUE(call(section, "unlisten", {{"event", "tock"}, {"eventId", 1}}).answer->ok);
    EXPECT_TRUE(call(section, "unlisten", {{"event", "tick"}, {"eventId", 1}}).answer->ok);
    EXPECT_TRUE(call(section, "unlisten", {{"event", "tick"}, {"eventId", 1}}).answer->ok);
    EXPECT_TRUE(call(section, "unlisten", {{"event", "tick"}, {"eventId", 99}}).answer->ok);

    ASSERT_TRUE(call(section, "emit", {{"event", "tick"}}).answer->ok);
    // Listener 2 keeps its id after listener 1 has ended, and the payload left out arrives as
    // null.
    EXPECT_EQ(deliveries(backend), (std::vector<Delivery>{{"main", 12, message("tick", 2, nullptr)}}));
}

TEST(EventSection, ListenersEndWithThePageThatMadeThemWhetherItIsLeftOrItsWindowCloses)
{
    struct Way {
        std::string_view what;
        void (*end_page)(FakeBackend&, hull::EventSection&);
    };
    // In the first way the section is told through release_webview while the window stays. In the
    // second nothing is called on the section: the label just vanishes from the backend's windows.
    const Way ways[] = {
        {"a reload or navigation", [](FakeBackend&, hull::EventSection& section) { section.release_webview("other"); }},
        {"its window closing", [](FakeBackend& backend, hull::EventSection&) { backend.windows.erase("other"); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        FakeBackend backend;
        backend.windows["main"] = {};
        backend.windows["other"] = {};
        hull::EventSection section(backend);
        ASSERT_TRUE(call(section, "listen", {{"event", "tick"}, {"handler", 11}}, "other").answer->ok);
        ASSERT_TRUE(call(section, "listen", {{"event", "tick"}, {"handler", 12}}).answer->ok);

        way.end_page(backend, section);
        ASSERT_TRUE(call(section, "emit", {{"event", "tick"}}).answer->ok);
        EXPECT_EQ(deliveries(backend), (std::vector<Delivery>{{"main", 12, message("tick", 2, nullptr)}}));

        // The next page under the same label never registered callback 11; its own listeners are heard.
        backend.windows["other"] = {};
        ASSERT_EQ(call(section, "listen", {{"event", "tick"}, {"handler", 13}}, "other").answer->value, 3);
        ASSERT_TRUE(call(section, "emit", {{"event", "tick"}}).answer->ok);
        // With other back in windows, scripts sent to it are recorded again, so the absence of
        // callback 11 shows that its listener was really removed. While the window was gone, the
        // fake would have dropped such a script unseen.
        EXPECT_EQ(deliveries(backend),
                  (std::vector<Delivery>{{"main", 12, message("tick", 2, nullptr)},
                                         {"other", 13, message("tick", 3, nullptr)}}));
    }
}

TEST(EventSection, APageKeepsAtMostTenThousandListeners)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    backend.windows["other"] = {};
    hull::EventSection section(backend);
    // The event and callback are the same each time, yet every call counts as a listener of its
    // own.
    for (std::size_t i = 0; i < hull::max_page_listeners; ++i)
        ASSERT_TRUE(call(section, "listen", {{"event", "e"}, {"handler", 1}}).answer->ok);
    const Outcome refused = call(section, "listen", {{"event", "e"}, {"handler", 1}});
    EXPECT_EQ(refused.answer->value,
              "the page has 10000 listeners already, the most one page may keep; end some it "
              "no longer needs");
    EXPECT_FALSE(refused.answer->ok);
    EXPECT_TRUE(call(section, "listen", {{"event", "e"}, {"handler", 1}}, "other").answer->ok);
    // The loop gave ids 1 to 10000 to main, so 5 is one of its own and ending it frees one place.
    ASSERT_TRUE(call(section, "unlisten", {{"event", "e"}, {"eventId", 5}}).answer->ok);
    // This takes the freed place and main is full again, so the listen after release_webview can
    // succeed only if the release emptied main's count.
    EXPECT_TRUE(call(section, "listen", {{"event", "e"}, {"handler", 1}}).answer->ok);
    section.release_webview("main");
    EXPECT_TRUE(call(section, "listen", {{"event", "e"}, {"handler", 1}}).answer->ok);
}

TEST(EventSection, RefusesBadNamesTargetsAndHandlersAndRegistersNothing)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    hull::EventSection section(backend);
    // Shared ending of the errors for bad names. An accented letter does not count as a letter
    // here: the case with ü is refused.
    const std::string rule = " is not valid: event names hold only letters, digits, `-`, `/`, `:` and `_`";
    struct Case {
        std::string_view command;
        Json args;
        std::string error;
    };
    // The error texts are compared in full. A null target counts as missing for emit_to, which
    // requires one, whereas listen without a target means any. The handler -1 is refused because
    // callback numbers are unsigned 32-bit values.
    const std::vector<Case> cases{
        {"listen",
         {{"event", ""}, {"handler", 1}},
         "invalid args `event` for command `listen`: the event name \"\"" + rule},
        {"listen",
         {{"event", "a b"}, {"handler", 1}},
         "invalid args `event` for command `listen`: the event name \"a b\"" + rule},
        {"emit", {{"event", "tick!"}}, "invalid args `event` for command `emit`: the event name \"tick!\"" + rule},
        {"emit_to",
         {{"event", "a.b"}, {"target", "main"}},
         "invalid args `event` for command `emit_to`: the event name \"a.b\"" + rule},
        {"unlisten",
         {{"event", "ü"}, {"eventId", 1}},
         "invalid args `event` for command `unlisten`: the event name \"ü\"" + rule},
        {"listen",
         {{"event", 5}, {"handler", 1}},
         "invalid args `event` for command `listen`: invalid type: integer `5`, expected a string"},
        {"listen",
         {{"event", "tick"}},
         "invalid args `handler` for command `listen`: command listen missing required key handler"},
        {"listen",
         {{"event", "tick"}, {"handler", -1}},
         "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"},
        {"listen",
         {{"event", "tick"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 1}},
         "invalid args `target` for command `listen`: unknown event target {\"kind\":\"Window\",\"label\":\"main\"}, "
         "expected {\"kind\":\"Any\"}, {\"kind\":\"AnyLabel\",\"label\":\"…\"} or a label"},
        {"emit_to",
         {{"event", "tick"}},
         "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
        {"emit_to",
         {{"event", "tick"}, {"target", nullptr}},
         "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
        {"unlisten",
         {{"event", "tick"}},
         "invalid args `eventId` for command `unlisten`: command unlisten missing required key eventId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        const Outcome outcome = call(section, c.command, c.args);
        // A refusal still counts as handled, with ok false and the error text as its value. That
        // sets it apart from an unknown command, such as once at the end of this test, which is
        // not handled at all.
        ASSERT_TRUE(outcome.handled);
        EXPECT_FALSE(outcome.answer->ok);
        EXPECT_EQ(outcome.answer->value, c.error);
    }
    // Nothing was registered by the refused calls: the first good listener is number 1 and alone.
    ASSERT_EQ(call(section, "listen", {{"event", "a-b/c:d_E9"}, {"handler", 7}}).answer->value, 1);
    // The name holds all four permitted marks along with small and capital letters and a digit, so
    // emit has to accept the same full range as listen.
    ASSERT_TRUE(call(section, "emit", {{"event", "a-b/c:d_E9"}}).answer->ok);
    EXPECT_EQ(deliveries(backend).size(), 1u);
    EXPECT_FALSE(call(section, "once", Json::object()).handled);
}

} // namespace
