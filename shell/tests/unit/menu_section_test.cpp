// Menus: the menu section's commands on the fake desktop. The tree's rules and their refusals,
// showing menus, menu bars, choosing items, the default menu, what nodes count against their page, and
// how the resource ids of nodes come and go while the nodes themselves stay where they are shown.

#include "hull/sections/page_limits.hpp"
#include "menu_fixture.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using hull::Json;
using hull::MenuNode;
using hull::ResourceId;
using hull::testing::answer_text;
using hull::testing::call;
using hull::testing::delivered;
using hull::testing::MenuFixture;
using hull::testing::not_open;
using hull::testing::Outcome;
using hull::testing::Rids;
using hull::testing::spelled;
// An alias for the fixture's helper, called as error(command, argument, reason). Naming the
// argument in the expected text means a refusal that blames the wrong argument fails the test,
// even when the reason is right.
constexpr auto error = hull::testing::argument_error;

// Runs one menu through a chain of edits in which every step starts from the order the step before
// left, so the steps cannot be reordered or dropped on their own.
TEST_F(MenuFixture, EachChangeOfAMenuPutsItsItemsInTheOrderAskedAndIsReported)
{
    const auto normal = [&](const char* id) { return make("normal", {{"id", id}}); };
    const ResourceId a = normal("a"), b = normal("b"), c = normal("c"), d = normal("d"), e = normal("e"),
                     f = normal("f");
    // Two ids in braces become a JSON array. A list of one is spelled with Json::array, because
    // braces around a single value may be read as that value itself.
    const ResourceId menu = make("menu", {{"items", {a, b}}});
    EXPECT_EQ(items_of(menu), (Rids{a, b}));
    EXPECT_EQ(node(a)->parent(), node(menu).get());

    struct Step {
        std::string_view command;
        Json args;
        std::string answer;
        Rids order;
    };
    // A bare rid and a list of rids are both accepted as `items`. Positions count from 0 and name
    // the place the first new item takes: inserting e, f at 2 into d, a, b, c gives d, a, e, f, b,
    // c. Position 5 in a menu of five items is its end, so it is still allowed.
    const std::vector<Step> steps{
        {"append", {{"rid", menu}, {"items", c}}, "ok: null", {a, b, c}},
        {"prepend", {{"rid", menu}, {"items", Json::array({d})}}, "ok: null", {d, a, b, c}},
        {"insert", {{"rid", menu}, {"items", {e, f}}, {"position", 2}}, "ok: null", {d, a, e, f, b, c}},
        {"remove", {{"rid", menu}, {"item", a}}, "ok: null", {d, e, f, b, c}},
        {"insert", {{"rid", menu}, {"items", a}, {"position", 5}}, "ok: null", {d, e, f, b, c, a}},
        {"remove_at", {{"rid", menu}, {"position", 0}}, "ok: " + Json::array({d, "normal"}).dump(), {e, f, b, c, a}},
        {"remove_at", {{"rid", menu}, {"position", 4}}, "ok: " + Json::array({a, "normal"}).dump(), {e, f, b, c}},
    };
    // A command reports one change however many items it carries, so after step i there are i + 1
    // reports. The first step expecting one report also shows that making the menu with items
    // reported nothing. The size is asserted first because back() on an empty vector is undefined.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(std::string(steps[i].command) + " " + steps[i].args.dump());
        EXPECT_EQ(send(steps[i].command, steps[i].args), steps[i].answer);
        EXPECT_EQ(items_of(menu), steps[i].order);
        ASSERT_EQ(backend.changed.size(), i + 1);
        EXPECT_EQ(backend.changed.back(), node(menu).get());
    }
    // What was taken out is free to go into another menu.
    EXPECT_EQ(node(a)->parent(), nullptr);
    EXPECT_EQ(node(d)->parent(), nullptr);
    // This would be refused as "in a menu already" if either removal had left a parent behind.
    EXPECT_EQ(send("append", {{"rid", make("submenu")}, {"items", {a, d}}}), "ok: null");
}

// Two items share the id `twin`, one nested and one directly in the menu, so the answer tells
// which way the search goes.
TEST_F(MenuFixture, GetFindsTheFirstItemWithAnIdDepthFirst)
{
    const ResourceId deep = make("normal", {{"id", "twin"}});
    const ResourceId sub = make("submenu", {{"id", "sub"}, {"items", Json::array({deep})}});
    const ResourceId shallow = make("check", {{"id", "twin"}});
    const ResourceId menu = make("menu", {{"items", {sub, shallow}}});
    // `deep` wins although it lies a level lower: `sub` comes first in the menu, and its contents
    // are searched before the search moves on to `shallow`. The answer is a pair of rid and kind.
    EXPECT_EQ(send("get", {{"rid", menu}, {"id", "twin"}}), "ok: " + Json::array({deep, "normal"}).dump());
    EXPECT_EQ(send("get", {{"rid", menu}, {"id", "sub"}}), "ok: " + Json::array({sub, "submenu"}).dump());
    EXPECT_EQ(send("get", {{"rid", sub}, {"id", "twin"}}), "ok: " + Json::array({deep, "normal"}).dump());
    // Finding nothing is an ordinary answer of null, not a refusal.
    EXPECT_EQ(send("get", {{"rid", menu}, {"id", "none"}}), "ok: null");
    // Listing stays on one level: `deep` is missing here because it belongs to `sub`.
    EXPECT_EQ(send("items", {{"rid", menu}}),
              "ok: " + Json::array({Json::array({sub, "submenu"}), Json::array({shallow, "check"})}).dump());
}

// Sends a table of bad calls to one shared set of nodes, then checks that lists, parents, change
// reports and the number of open resources are as they were before.
TEST_F(MenuFixture, RefusesWhatWouldBreakTheTreeAndChangesNothing)
{
    const ResourceId a = make("normal", {{"id", "a"}});
    const ResourceId a2 = make("normal", {{"id", "a2"}});
    const ResourceId menu = make("menu", {{"id", "m"}, {"items", {a, a2}}});
    const ResourceId b = make("normal", {{"id", "b"}});
    const ResourceId other = make("menu", {{"id", "o"}, {"items", Json::array({b})}});
    const ResourceId c = make("normal", {{"id", "c"}});
    const ResourceId inner = make("submenu", {{"id", "inner"}});
    // `outer` already holds `inner`, which lets the cases below try both a direct cycle (outer
    // into outer) and an indirect one (outer into inner).
    const ResourceId outer = make("submenu", {{"id", "outer"}, {"items", Json::array({inner})}});
    const ResourceId image = make_image();
    const ResourceId closed = make("normal");
    ASSERT_EQ(answer_text(call(resources, "close", {{"rid", closed}})), "ok: null");
    // Counted once the set-up is done, so the same count at the end shows that no refused call,
    // `new` included, left a resource behind.
    const std::size_t open = table->size();

    const std::string closed_text = "resource " + std::to_string(closed) + not_open;
    // Every node is stored under the kind `menu`, whether it is a menu, a submenu or an item, so
    // this text also serves for an image passed among `items`.
    const std::string image_text = "resource " + std::to_string(image) + " is of kind `image`, not `menu`";
    // One call carries at most as many items as a page may hold; a longer list is refused by its length.
    const Json too_many(std::vector<ResourceId>(hull::max_items_per_call + 1, c));
    const std::string too_many_text = "holds 65537 items, more than the 65536 one call may carry";
    // The expected text above spells its numbers out, so a changed limit fails here first with a
    // clear cause.
    ASSERT_EQ(hull::max_items_per_call, 65536u);
    struct Case {
        std::string_view command;
        Json args;
        std::string answer;
    };
    // Several lists pair the usable `c` with a bad entry, as {c, closed} or {c, b}. The whole list
    // must be refused, and the reason gives the index of the bad entry, counted from 0. The
    // overlong list repeats `c`, which would also be "listed twice", so its answer shows that the
    // length is checked before the entries. For a menu of two items, insert takes positions 0 to 2
    // but remove_at just 0 and 1.
    const std::vector<Case> cases{
        {"append", {{"rid", 999}, {"items", c}}, error("append", "rid", "there is no resource with id 999")},
        {"append", {{"rid", closed}, {"items", c}}, error("append", "rid", closed_text)},
        {"append", {{"rid", image}, {"items", c}}, error("append", "rid", image_text)},
        {"append", {{"rid", menu}, {"items", image}}, error("append", "items", image_text)},
        {"append", {{"rid", menu}, {"items", {c, closed}}}, error("append", "items", closed_text)},
        {"append",
         {{"rid", menu}, {"items", other}},
         error("append", "items", "item 0 (`o`) is a menu, which is never an item: make it a submenu")},
        {"append",
         {{"rid", menu}, {"items", {c, b}}},
         error("append", "items", "item 1 (`b`) is in a menu already; remove it from there first")},
        {"append", {{"rid", outer}, {"items", outer}}, error("append", "items", "item 0 (`outer`) would hold itself")},
        {"prepend",
         {{"rid", inner}, {"items", {c, outer}}},
         error("prepend", "items", "item 1 (`outer`) would hold itself")},
        {"append", {{"rid", menu}, {"items", {c, c}}}, error("append", "items", "item 1 (`c`) is listed twice")},
        {"append",
         {{"rid", menu}, {"items", "c"}},
         error("append", "items", "invalid type: string \"c\", expected a rid or a list of rids")},
        {"append", {{"rid", menu}, {"items", {c, -1}}}, error("append", "items", "item 1 is integer `-1`, not a rid")},
        {"append", {{"rid", menu}}, error("append", "items", "command append missing required key items")},
        {"insert",
         {{"rid", menu}, {"items", c}, {"position", 3}},
         error("insert", "position", "the menu has 2 items; the position is at most that")},
        {"insert",
         {{"rid", menu}, {"items", c}},
         error("insert", "position", "command insert missing required key position")},
        {"remove", {{"rid", menu}, {"item", b}}, error("remove", "item", "`b` is not an item of this menu")},
        {"remove_at",
         {{"rid", menu}, {"position", 2}},
         error("remove_at", "position", "there is no item at position 2 of a menu with 2 items")},
        {"items", {{"rid", a}}, error("items", "rid", "a normal item has no items")},
        {"append", {{"rid", a}, {"items", c}}, error("append", "rid", "a normal item has no items")},
        {"get", {{"rid", menu}}, error("get", "id", "command get missing required key id")},
        {"append", {{"rid", menu}, {"items", too_many}}, error("append", "items", too_many_text)},
        {"prepend", {{"rid", menu}, {"items", too_many}}, error("prepend", "items", too_many_text)},
        {"insert", {{"rid", menu}, {"items", too_many}, {"position", 0}}, error("insert", "items", too_many_text)},
        {"new", {{"kind", "menu"}, {"options", {{"items", too_many}}}}, error("new", "items", too_many_text)},
    };
    // The cases share their nodes, so a call that was refused but still changed something would
    // also upset later cases or the checks after the loop.
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.command) + " " + test.args.dump());
        EXPECT_EQ(send(test.command, test.args), test.answer);
    }
    EXPECT_EQ(items_of(menu), (Rids{a, a2}));
    EXPECT_EQ(items_of(other), Rids{b});
    EXPECT_EQ(items_of(outer), Rids{inner});
    EXPECT_EQ(items_of(inner), Rids{});
    // `c` was the good entry in the mixed lists; having no parent shows that none of them was
    // carried out halfway.
    EXPECT_EQ(node(c)->parent(), nullptr);
    EXPECT_EQ(node(outer)->parent(), nullptr);
    EXPECT_EQ(backend.changed, std::vector<const MenuNode*>{});
    EXPECT_EQ(table->size(), open);
}

// Three popups that succeed cover the defaults and the explicit forms; the refused ones after them
// must leave the desktop's record at three.
TEST_F(MenuFixture, PopsUpOverAWindowAtThePointerOrAtAPoint)
{
    const ResourceId menu = make("menu", {{"items", Json::array({make("normal")})}});
    // The last argument is the page that makes the node. An item and the menu it goes into are
    // made by the same page, because a rid means nothing to another one.
    const ResourceId theirs = make("menu", {{"items", Json::array({make("normal", nullptr, "other")})}}, "other");
    // With no window named the menu opens over the caller's own, and with no point given it opens
    // at the pointer, which the desktop sees as an empty `at`.
    EXPECT_EQ(send("popup", {{"rid", menu}}), "ok: null");
    // A page may open its menu over another window. Fractions are cut off, so 10.7 arrives as 10,
    // and negative coordinates are allowed.
    EXPECT_EQ(send("popup", {{"rid", menu}, {"at", {{"x", 10.7}, {"y", -4}}}, {"window", "other"}}), "ok: null");
    // An explicit null for `at` or `window` means the same as leaving it out; here the caller is
    // `other`, so that is the window used.
    EXPECT_EQ(send("popup", {{"rid", theirs}, {"at", nullptr}, {"window", nullptr}}, "other"), "ok: null");
    ASSERT_EQ(backend.popups.size(), 3u);
    EXPECT_EQ(backend.popups[0].window, "main");
    EXPECT_EQ(backend.popups[0].menu, node(menu));
    EXPECT_FALSE(backend.popups[0].at);
    EXPECT_EQ(backend.popups[1].window, "other");
    // Asserted, not expected, since the next two lines read through the optional.
    ASSERT_TRUE(backend.popups[1].at);
    EXPECT_EQ(backend.popups[1].at->x, 10);
    EXPECT_EQ(backend.popups[1].at->y, -4);
    EXPECT_EQ(backend.popups[2].window, "other");
    EXPECT_EQ(backend.popups[2].menu, table->get<MenuNode>("other", theirs).value());
    EXPECT_FALSE(backend.popups[2].at);

    const std::string bad_at = "expected a map {x, y} of numbers of the window's logical pixels";
    struct Case {
        Json args;
        std::string answer;
    };
    // A missing coordinate, a string, an array and a number as large as 1e7 all get the same text
    // for `at`. The make calls inside the table run while it is being built, before the first
    // refused call is sent.
    const std::vector<Case> refused{
        // The desktop's own reason, since a window may also be there but not on screen.
        {{{"rid", menu}, {"window", "gone"}}, error("popup", "window", "no window")},
        {{{"rid", make("menu")}}, error("popup", "rid", "the menu has no items to show")},
        {{{"rid", make("normal")}}, error("popup", "rid", "a normal item has no items")},
        {{{"rid", menu}, {"at", {{"x", 1}}}}, error("popup", "at", bad_at)},
        {{{"rid", menu}, {"at", {{"x", "1"}, {"y", 2}}}}, error("popup", "at", bad_at)},
        {{{"rid", menu}, {"at", {1, 2}}}, error("popup", "at", bad_at)},
        {{{"rid", menu}, {"at", {{"x", 1e7}, {"y", 2}}}}, error("popup", "at", bad_at)},
        {{{"rid", menu}, {"window", 3}}, error("popup", "window", "invalid type: integer `3`, expected a string")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args.dump());
        EXPECT_EQ(send("popup", c.args), c.answer);
    }
    EXPECT_EQ(backend.popups.size(), 3u);
}

// Follows what each window shows as the window's own bar and the application's bar are set,
// replaced and taken away in turn. The checks build on each other's state.
TEST_F(MenuFixture, SetsAndTakesAwayMenuBars)
{
    // Both menus are left empty on purpose: an empty menu can be a menu bar, although it cannot be
    // popped up, and a submenu will do as well as a menu.
    const ResourceId menu = make("menu");
    const ResourceId bar = make("submenu");
    // at() throws for a window that has no entry, so a nullptr from here means the bar was taken
    // away, not that the desktop never heard of the window.
    const auto shown = [&](const char* window) { return backend.menu_bars.at(window); };
    EXPECT_EQ(send("set_as_window_menu", {{"rid", menu}}), "ok: null");
    EXPECT_EQ(send("set_as_window_menu", {{"rid", bar}, {"window", "other"}}), "ok: null");
    EXPECT_EQ(shown("main"), node(menu));
    EXPECT_EQ(shown("other"), node(bar));
    // One menu may be the bar of two windows at once, and `main` still shows it when `other` lets
    // go of it below.
    EXPECT_EQ(send("set_as_window_menu", {{"rid", menu}, {"window", "other"}}), "ok: null");
    EXPECT_EQ(shown("other"), node(menu));
    // No menu takes the bar away; without a window named, it is the caller's own.
    EXPECT_EQ(send("set_as_window_menu", {{"rid", nullptr}}, "other"), "ok: null");
    EXPECT_EQ(shown("other"), nullptr);
    EXPECT_EQ(shown("main"), node(menu));
    EXPECT_EQ(send("set_as_window_menu", {{"rid", nullptr}}), "ok: null");
    EXPECT_EQ(shown("main"), nullptr);
    EXPECT_EQ(send("set_as_window_menu", {{"rid", menu}, {"window", "gone"}}),
              error("set_as_window_menu", "window", "there is no window `gone`"));
    EXPECT_EQ(send("set_as_window_menu", {{"rid", make("check")}}),
              error("set_as_window_menu", "rid", "a check item has no items"));
    // Still two entries: the refused call for `gone` did not create one, and the refused check
    // item did not bring a bar back to `main`.
    EXPECT_EQ(backend.menu_bars.size(), 2u);
    EXPECT_EQ(shown("main"), nullptr);

    // The application's menu bar shows in every window without one of its own.
    EXPECT_EQ(send("set_as_app_menu", {{"rid", menu}}), "ok: null");
    EXPECT_EQ(shown("main"), node(menu));
    EXPECT_EQ(shown("other"), node(menu));
    EXPECT_EQ(send("set_as_app_menu", {{"rid", make("normal")}}),
              error("set_as_app_menu", "rid", "a normal item has no items"));
    // The refused item leaves the application's bar as it was instead of clearing it.
    EXPECT_EQ(shown("main"), node(menu));
    EXPECT_EQ(send("set_as_app_menu", {{"rid", nullptr}}), "ok: null");
    EXPECT_EQ(shown("main"), nullptr);
    EXPECT_EQ(shown("other"), nullptr);
    EXPECT_EQ(send("set_as_app_menu", {{"rid", bar}}), "ok: null");
    EXPECT_EQ(shown("main"), node(bar));
    EXPECT_EQ(shown("other"), node(bar));

    // A window's own menu bar stands before the application's, whichever came first; taken away, the
    // application's shows again.
    EXPECT_EQ(send("set_as_window_menu", {{"rid", menu}}), "ok: null");
    EXPECT_EQ(send("set_as_app_menu", {{"rid", nullptr}}), "ok: null");
    EXPECT_EQ(shown("main"), node(menu));
    // `main` keeps its own bar when the application's goes, while `other`, which has none, is left
    // with nothing.
    EXPECT_EQ(shown("other"), nullptr);
    EXPECT_EQ(send("set_as_app_menu", {{"rid", bar}}), "ok: null");
    EXPECT_EQ(shown("main"), node(menu));
    EXPECT_EQ(shown("other"), node(bar));
    EXPECT_EQ(send("set_as_window_menu", {{"rid", nullptr}}), "ok: null");
    // The application's bar was set again while `main` was showing its own, so it has to be
    // remembered for such windows and not just handed to those showing it at the time.
    EXPECT_EQ(shown("main"), node(bar));

    // Another desktop's places for a menu: a menu is taken and nothing happens; anything else is refused.
    const ResourceId item = make("normal");
    for (const char* command : {"set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(send(command, {{"rid", bar}}), "ok: null");
        EXPECT_EQ(send(command, {{"rid", item}}), error(command, "rid", "a normal item has no items"));
        EXPECT_EQ(send(command, {{"rid", 999}}), error(command, "rid", "there is no resource with id 999"));
    }
    // The accepted calls above must not show up anywhere on the desktop: the bars are unchanged,
    // nothing popped up and no change was reported.
    EXPECT_EQ(shown("main"), node(bar));
    EXPECT_EQ(shown("other"), node(bar));
    EXPECT_EQ(backend.menu_bars.size(), 2u);
    EXPECT_TRUE(backend.popups.empty());
    EXPECT_TRUE(backend.changed.empty());
}

// A label can be used again after its window is gone, so whatever was set for the old window must
// not carry over to the new one.
TEST_F(MenuFixture, AWindowOpensWithTheApplicationsMenuBarNotTheOneAnEarlierWindowOfItsLabelHad)
{
    const ResourceId own = make("menu");
    const ResourceId app = make("menu");
    // With neither kind of bar set, a new window gets none.
    EXPECT_EQ(section.menu_bar_for_new_window("third"), nullptr);
    ASSERT_EQ(send("set_as_window_menu", {{"rid", own}, {"window", "other"}}), "ok: null");
    ASSERT_EQ(send("set_as_app_menu", {{"rid", app}}), "ok: null");
    EXPECT_EQ(backend.menu_bars.at("other"), node(own));

    // The window is taken off the fake desktop directly, with no command sent, so the section
    // still has `own` on record for this label when it is next asked.
    backend.windows.erase("other");
    EXPECT_EQ(section.menu_bar_for_new_window("other"), node(app));
    // Plays the part of the desktop opening the window again: the label is entered and the bar
    // just answered is put in place.
    backend.windows["other"] = {};
    backend.menu_bars["other"] = node(app);
    // The new window has no menu bar of its own, so it follows the application's.
    ASSERT_EQ(send("set_as_app_menu", {{"rid", nullptr}}), "ok: null");
    // If `own` still counted as this window's bar, it would stand before the application's and
    // taking the latter away would not reach the window.
    EXPECT_EQ(backend.menu_bars.at("other"), nullptr);
}

// Goes from the desktop's callback through the section to the event listeners, and checks who
// hears of a choice and in which state the item is by then.
TEST_F(MenuFixture, ChoosingAnItemEmitsItsIdToTheWindowItWasChosenIn)
{
    // The payload of the event is this id, the page's own name for the item, and not its rid.
    const ResourceId open = make("normal", {{"id", "open"}});
    const ResourceId wrap = make("check", {{"id", "wrap"}});
    make("menu", {{"items", {open, wrap}}});
    // `main` hears every window's choices, `other` only its own.
    ASSERT_TRUE(call(events, "listen", {{"event", "hull://menu"}, {"handler", 7}}).answer->ok);
    ASSERT_TRUE(call(events,
                     "listen",
                     {{"event", "hull://menu"}, {"target", {{"kind", "AnyLabel"}, {"label", "other"}}}, {"handler", 8}},
                     "other")
                    .answer->ok);
    // The section has to have put its callback on the desktop already; calling an empty one below
    // would throw.
    ASSERT_TRUE(backend.menu_listener);
    // `id` in a delivered message is the listener's number, counted from 1 in the order of the two
    // listen calls, and not the handler number 7 or 8 given there.
    const auto message = [](std::uint32_t listener, std::string_view id) {
        return Json{{"event", "hull://menu"}, {"id", listener}, {"payload", id}};
    };
    using Deliveries = std::vector<std::pair<std::string, Json>>;

    backend.menu_listener("main", node(open));
    // Chosen in `main`, so the listener that targets `other` stays silent. An ordinary item has no
    // state to turn over, hence no change report.
    EXPECT_EQ(delivered(backend), (Deliveries{{"main", message(1, "open")}}));
    EXPECT_TRUE(backend.changed.empty());

    // A check item has turned over by the time the page hears of it, and whatever shows it follows.
    backend.menu_listener("other", node(wrap));
    EXPECT_TRUE(node(wrap)->checked);
    EXPECT_EQ(backend.changed, std::vector<const MenuNode*>{node(wrap).get()});
    // Just the deliveries since the last look are returned, so the earlier `open` is not repeated
    // here.
    EXPECT_EQ(delivered(backend), (Deliveries{{"main", message(1, "wrap")}, {"other", message(2, "wrap")}}));
    // A second choice turns the check off again, this time in `main`: the state belongs to the
    // node and not to the window it was chosen in.
    backend.menu_listener("main", node(wrap));
    EXPECT_EQ(send("is_checked", {{"rid", wrap}}), "ok: false");
    EXPECT_EQ(backend.changed.size(), 2u);
    EXPECT_EQ(delivered(backend), (Deliveries{{"main", message(1, "wrap")}}));
}

// Checks the ready-made tree and, along the way, that its nodes get rids when somebody asks for
// them and not before.
TEST_F(MenuFixture, TheDefaultMenuHoldsTheApplicationEditAndWindowSubmenus)
{
    const Outcome made = call(section, "create_default", Json::object());
    ASSERT_TRUE(made.answer && made.answer->ok) << answer_text(made);
    EXPECT_EQ(made.answer->value[1], "menu");
    const ResourceId root = made.answer->value[0].get<ResourceId>();
    const Rids submenus = items_of(root);
    ASSERT_EQ(submenus.size(), 3u);
    // Asking a second time must give the same rids, not a fresh set.
    EXPECT_EQ(items_of(root), submenus);
    // The root and its three submenus have rids. The predefined items exist as nodes but are not
    // in the table yet.
    EXPECT_EQ(table->size(), 4u);

    using P = hull::PredefinedItem;
    const std::vector<std::pair<std::string, std::vector<P>>> expected{
        {"Vorn", {P::about, P::separator, P::quit}},
        {"_Edit", {P::undo, P::redo, P::separator, P::cut, P::copy, P::paste, P::separator, P::select_all}},
        {"_Window", {P::minimize, P::maximize, P::separator, P::close_window}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(send("text", {{"rid", submenus[i]}}), "ok: " + expected[i].first);
        std::vector<P> items;
        // Reads the nodes directly. Going through the `items` command would give every one of them
        // a rid and spoil the counts further down.
        for (const auto& item : node(submenus[i])->items()) {
            EXPECT_EQ(item->kind, hull::MenuKind::predefined);
            items.push_back(item->predefined);
        }
        EXPECT_EQ(items, expected[i].second);
    }

    // An item the page has no rid for gets one when asked for, and keeps it.
    const std::shared_ptr<MenuNode> quit = node(submenus[0])->items()[2];
    const std::string quit_answer = send("get", {{"rid", root}, {"id", quit->id}});
    // The search from the root passed other items on its way, but just the one it answered with
    // got a rid: 4 + 1 = 5.
    EXPECT_EQ(table->size(), 5u);
    EXPECT_EQ(send("get", {{"rid", submenus[0]}, {"id", quit->id}}), quit_answer);
    const Rids app = items_of(submenus[0]);
    EXPECT_EQ(quit_answer, "ok: " + Json::array({app[2], "predefined"}).dump());
    EXPECT_EQ(items_of(submenus[0]), app);
    // Listing the submenu added rids for about and the separator and kept the one quit had: 5 + 2
    // = 7.
    EXPECT_EQ(table->size(), 7u);
    EXPECT_EQ(send("text", {{"rid", app[0]}}), "ok: _About Vorn");
    EXPECT_EQ(send("text", {{"rid", app[2]}}), "ok: _Quit");
    EXPECT_EQ(spelled(quit->accelerator), "Ctrl+q");

    // Without a name the application's submenu still has a label.
    int next = 0;
    // The ids of the nodes come from the function passed in, here n1, n2 and so on.
    const auto unnamed = hull::make_default_menu({}, [&] { return "n" + std::to_string(++next); });
    EXPECT_EQ(unnamed->items()[0]->text, "_App");
}

// Depth is tested from both ends: what hangs below the new item, and how far down the menu
// receiving it already sits.
TEST_F(MenuFixture, ATreeIsAtMostSixtyFourLevelsDeepHoweverItIsPutTogether)
{
    // A chain of submenus, each made holding the one before: `levels` levels from the submenu at its top
    // ("<name> <levels>") down to the normal item at its bottom ("<name> 1").
    const auto chain = [&](const std::string& name, std::size_t levels) {
        // For example, chain("more", 2) makes the normal item `more 1`, puts it into the submenu
        // `more 2` and returns the latter. Each node is named by its height above the bottom.
        ResourceId top = make("normal", {{"id", name + " 1"}});
        for (std::size_t level = 2; level <= levels; ++level)
            top = make("submenu", {{"id", name + " " + std::to_string(level)}, {"items", Json::array({top})}});
        return top;
    };
    // Finds a node inside a chain by its name, since the chain returned just the rid of its top.
    // If the search fails, 0 stands in, so that a value that is no array is not indexed.
    const auto rid_of = [&](ResourceId menu, const std::string& id) {
        const Outcome found = call(section, "get", {{"rid", menu}, {"id", id}});
        EXPECT_TRUE(found.answer && found.answer->ok && found.answer->value.is_array()) << answer_text(found);
        return found.answer->value.is_array() ? found.answer->value[0].get<ResourceId>() : ResourceId{0};
    };
    const std::string too_deep = "would make the menu deeper than 64 levels, the most one may have";

    // 64 levels: the menu and a chain of 63 below it.
    const ResourceId menu = make("menu", {{"items", Json::array({chain("long", 63)})}});
    // The chain of 64 is fine by itself; the new menu on top of it would be level 65.
    EXPECT_EQ(answer_text(
                  call(section, "new", {{"kind", "menu"}, {"options", {{"items", Json::array({chain("tall", 64)})}}}})),
              error("new", "options", "item 0 (`tall 64`) " + too_deep));
    // `long 63` is at level 2, which puts `long 2` at level 63. Two more levels below it would
    // reach 65, although the added piece is small.
    EXPECT_EQ(send("append", {{"rid", rid_of(menu, "long 2")}, {"items", chain("more", 2)}}),
              error("append", "items", "item 0 (`more 2`) " + too_deep));

    // Beside it a chain of 10, whose second level sits at level 10: a chain of 54 still fits below it,
    // one of 55 does not, and a refused list adds nothing.
    ASSERT_EQ(send("append", {{"rid", menu}, {"items", chain("short", 10)}}), "ok: null");
    // `short 10` is at level 2, so `short 2` is at level 10. 10 + 54 = 64 is allowed and 10 + 55 =
    // 65 is not.
    const ResourceId short2 = rid_of(menu, "short 2");
    EXPECT_EQ(send("append", {{"rid", short2}, {"items", {chain("fits", 54), chain("over", 55)}}}),
              error("append", "items", "item 1 (`over 55`) " + too_deep));
    // Just `short 1` is in it: `fits 54` came first in the list and was acceptable, but went in no
    // more than `over 55` did.
    EXPECT_EQ(items_of(short2).size(), 1u);
    EXPECT_EQ(send("append", {{"rid", short2}, {"items", chain("fits", 54)}}), "ok: null");
    // The two appends that succeeded. Neither the refused calls nor building the chains reported a
    // change.
    EXPECT_EQ(backend.changed.size(), 2u);
}

// A node counts against its page from `new` until it is gone, whether or not the page still holds its
// id; an icon counts its pixels while its item has it.
TEST_F(MenuFixture, NodesAndIconsCountAgainstThePageWhileTheyLive)
{
    const ResourceId item = make("normal");
    const ResourceId menu = make("menu", {{"items", Json::array({item})}});
    const ResourceId image = make_image(); // 4 bytes of pixels
    // Three objects so far; the page is filled up to one short of its limit.
    auto rest = table->take_share("main", hull::max_page_objects - 4, 0);
    // Item, menu and image make 3, and 65536 - 4 more bring the page to 65535, leaving room for
    // one object.
    ASSERT_TRUE(rest);
    const std::string full = "error: the page holds 65536 images, menus and menu items already, and one page may "
                             "hold at most 65536; close some, and take items it no longer needs out of their menus";
    EXPECT_EQ(send("create_default", Json::object()), full); // 15 nodes, and none of them is kept
    // Takes the last place. It could not if the refused default menu had kept even one of its
    // nodes. The icon adds another 4 bytes of pixels.
    const ResourceId icon_item = make("icon", {{"icon", image}});
    EXPECT_EQ(send("new", {{"kind", "normal"}}), full);

    // Closing the id of an item that a menu still holds frees nothing; the item going does.
    ASSERT_EQ(answer_text(call(resources, "close", {{"rid", item}})), "ok: null");
    EXPECT_EQ(send("new", {{"kind", "normal"}}), full);
    // Taking the item out answers with a new rid for it, since its old one was closed. That rid
    // keeps the node alive too, so it must be closed before the place is free.
    const Outcome taken = call(section, "remove_at", {{"rid", menu}, {"position", 0}});
    ASSERT_TRUE(taken.answer && taken.answer->ok) << answer_text(taken);
    ASSERT_EQ(answer_text(call(resources, "close", {{"rid", taken.answer->value[0]}})), "ok: null");
    // The rid in the answer is not known beforehand, so just the beginning is compared.
    EXPECT_EQ(send("new", {{"kind", "normal"}}).substr(0, 4), "ok: ");

    // The image and the icon hold 8 bytes; with the rest of the page's pixels taken, a new icon is
    // refused under its argument until the old one is let go.
    auto pixels = table->take_share("main", 0, hull::max_page_pixel_bytes - 8);
    ASSERT_TRUE(pixels);
    // The old icon still counts while the new one is asked for, so swapping in an icon of the same
    // size is refused on a full page.
    EXPECT_EQ(send("set_icon", {{"rid", icon_item}, {"icon", image}}),
              error("set_icon",
                    "icon",
                    "the page's images and icons hold 536870912 bytes of pixels already; 4 more would pass the 512 MiB "
                    "one page may hold"));
    // Letting go of the old icon frees its 4 bytes, which is exactly what the next call needs.
    EXPECT_EQ(send("set_icon", {{"rid", icon_item}, {"icon", nullptr}}), "ok: null");
    EXPECT_EQ(send("set_icon", {{"rid", icon_item}, {"icon", image}}), "ok: null");
}

// An id and the node behind it have separate lives. First one id is closed, then the whole page is
// released while its menu is on display.
TEST_F(MenuFixture, AClosedOrReleasedIdLeavesTheNodeWhereItIsShown)
{
    const ResourceId item = make("normal", {{"id", "open"}});
    const ResourceId menu = make("menu", {{"items", Json::array({item})}});

    ASSERT_EQ(answer_text(call(resources, "close", {{"rid", item}})), "ok: null");
    EXPECT_EQ(send("text", {{"rid", item}}), error("text", "rid", "resource " + std::to_string(item) + not_open));
    // The menu still holds the item, so listing gives it a new rid; the closed one is not handed
    // out for it again.
    const Rids again = items_of(menu);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], item);
    EXPECT_EQ(node(again[0])->id, "open");
    // A page asking for another page's menu gets the same answer as for a closed id.
    EXPECT_EQ(send("items", {{"rid", menu}}, "other"),
              error("items", "rid", "resource " + std::to_string(menu) + not_open));

    ASSERT_EQ(send("popup", {{"rid", menu}}), "ok: null");
    ASSERT_EQ(send("set_as_window_menu", {{"rid", menu}}), "ok: null");
    // Drops every id of the page at once, after the popup and the menu bar have been handed to the
    // desktop.
    table->release_webview("main");
    EXPECT_EQ(table->size(), 0u);
    EXPECT_EQ(send("items", {{"rid", menu}}), error("items", "rid", "resource " + std::to_string(menu) + not_open));
    // What is on screen still holds its tree, and choosing from it still reaches the page.
    const std::shared_ptr<MenuNode> shown = backend.popups.at(0).menu;
    EXPECT_EQ(backend.menu_bars.at("main"), shown);
    ASSERT_EQ(shown->items().size(), 1u);
    EXPECT_EQ(shown->items()[0]->id, "open");
    // The item's link to its parent still leads to the menu, which lives on because the desktop
    // holds it.
    EXPECT_EQ(shown->items()[0]->parent(), shown.get());
    // The listener is added after the release, so what arrives below comes from the old menu
    // reaching the page as it is now.
    ASSERT_TRUE(call(events, "listen", {{"event", "hull://menu"}, {"handler", 3}}).answer->ok);
    backend.menu_listener("main", shown->items()[0]);
    const auto got = delivered(backend);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second["payload"], "open");
}

} // namespace
