// Menu nodes' options and states: what `new` gives each kind of node from its options, the states
// page script reads and sets by name, and the refusal of an option or state a kind does not have.

#include "hull/sections/menu_options.hpp"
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
using hull::testing::MenuFixture;
using hull::testing::spelled;
// Takes the command, the argument that gets the blame and the reason, and gives the whole refusal
// text, so a case below fails if the right reason is pinned on the wrong argument.
constexpr auto error = hull::testing::argument_error;

// Nodes are made through the `new` command and then read straight from the resource table, so what
// is checked is the stored node and not only the answer.
TEST_F(MenuFixture, NewGivesEachKindTheOptionsItTakes)
{
    // The fixture's table starts empty, so the first node gets rid 1, and the answer pairs that
    // rid with the kind. This call leaves `options` out, while `make` without options sends null;
    // both count as no options.
    EXPECT_EQ(send("new", {{"kind", "icon"}}), "ok: " + Json::array({1, "icon"}).dump());
    const auto plain = node(1);
    // A node whose options name no id gets a numbered one. The second node made, just below, gets
    // number 2, which is its rid as well, so these checks do not tell whether the number follows
    // the rid or a count of its own.
    EXPECT_EQ(plain->id, "hull-menu-1");
    EXPECT_TRUE(plain->enabled);
    EXPECT_TRUE(plain->icon.empty());
    EXPECT_EQ(node(make("normal"))->id, "hull-menu-2");

    const auto open =
        node(make("normal", {{"id", "open"}, {"text", "_Open"}, {"enabled", false}, {"accelerator", "CmdOrCtrl+O"}}));
    EXPECT_EQ(open->kind, hull::MenuKind::normal);
    EXPECT_EQ(open->id, "open");
    EXPECT_EQ(open->text, "_Open");
    EXPECT_FALSE(open->enabled);
    // The accelerator is stored parsed, not as the page wrote it: `CmdOrCtrl` ends as the ctrl
    // modifier and the key `O` in lower case, so "CmdOrCtrl+O" is spelled "Ctrl+o". The label
    // above, in contrast, keeps its underscore exactly as sent.
    EXPECT_EQ(spelled(open->accelerator), "Ctrl+o");

    EXPECT_TRUE(node(make("check", {{"checked", true}}))->checked);
    EXPECT_FALSE(node(make("check"))->checked);
    EXPECT_EQ(node(make("icon", {{"icon", "document-open"}}))->icon.theme_name, "document-open");
    EXPECT_EQ(node(make("submenu", {{"text", "_File"}, {"enabled", false}}))->text, "_File");

    // A predefined item comes with its label and usual key; the page may change either.
    struct Predefined {
        Json options;
        hull::PredefinedItem item;
        std::string text;
        // Written as `spelled` writes it: modifiers in a fixed order, then the key, or "none" for
        // an item without an accelerator.
        std::string accelerator;
    };
    // The label of `about` is built with the application name the fixture hands to the section,
    // hence "_About Vorn". The `quit` row sends its own text and accelerator, and both replace the
    // defaults. A separator has neither, so its text stays empty.
    const std::vector<Predefined> predefined{
        {{{"item", "copy"}}, hull::PredefinedItem::copy, "_Copy", "Ctrl+c"},
        {{{"item", "redo"}}, hull::PredefinedItem::redo, "_Redo", "Ctrl+Shift+z"},
        {{{"item", "about"}}, hull::PredefinedItem::about, "_About Vorn", "none"},
        {{{"item", "minimize"}}, hull::PredefinedItem::minimize, "Mi_nimise", "none"},
        {{{"item", "quit"}, {"text", "_Leave"}, {"accelerator", "Alt+F4"}},
         hull::PredefinedItem::quit,
         "_Leave",
         "Alt+F4"},
        {{{"item", "separator"}}, hull::PredefinedItem::separator, "", "none"},
    };
    for (const Predefined& p : predefined) {
        SCOPED_TRACE(p.options.dump());
        const auto item = node(make("predefined", p.options));
        EXPECT_EQ(item->predefined, p.item);
        EXPECT_EQ(item->text, p.text);
        EXPECT_EQ(spelled(item->accelerator), p.accelerator);
        // The application's name and version are expected on each predefined item here, `copy` and
        // `separator` included, not just on `about`.
        EXPECT_EQ(item->about.name, "Vorn");
        EXPECT_EQ(item->about.version, "1.2.3");
    }
}

// Each refused call must leave the table and the nodes it named as they were, which the checks
// after the loop confirm for all cases together.
TEST_F(MenuFixture, NewRefusesOptionsTheKindDoesNotTakeAndMakesNothing)
{
    const ResourceId free_item = make("normal", {{"id", "free"}});
    const ResourceId held = make("normal", {{"id", "held"}});
    // The menu's own rid is not needed; it exists only so that `held` already has a parent when
    // the last case tries to put it into a second menu.
    make("menu", {{"items", Json::array({held})}});
    // Counted after the setup, so any node that a refused `new` left in the table shows as a
    // difference at the end.
    const std::size_t open = table->size();

    const auto options_error = [](std::string_view text) { return error("new", "options", text); };
    struct Case {
        Json args;
        std::string answer;
    };
    // Most reasons blame `options` as a whole. A bad or missing kind blames `kind`, and an unknown
    // rid in the list blames `items`. Positions in a list count from 0: in the last case
    // `free_item` is item 0 and `held` is item 1.
    const std::vector<Case> cases{
        {{{"kind", "tray"}},
         error("new", "kind", "`tray` is not a kind of menu node: menu, submenu, normal, check, icon or predefined")},
        {Json::object(), error("new", "kind", "command new missing required key kind")},
        {{{"kind", "normal"}, {"options", "x"}}, options_error("invalid type: string \"x\", expected a map")},
        {{{"kind", "normal"}, {"options", {{"checked", true}}}}, options_error("only a check item is checked")},
        {{{"kind", "normal"}, {"options", {{"icon", "edit-copy"}}}}, options_error("only an icon item has an icon")},
        {{{"kind", "menu"}, {"options", {{"text", "x"}}}}, options_error("a menu has no text")},
        {{{"kind", "menu"}, {"options", {{"enabled", false}}}}, options_error("a menu has no enabled state")},
        {{{"kind", "predefined"}, {"options", {{"item", "separator"}, {"text", "x"}}}},
         options_error("a separator has no text")},
        {{{"kind", "submenu"}, {"options", {{"accelerator", "Ctrl+S"}}}},
         options_error("a submenu item has no accelerator")},
        {{{"kind", "predefined"}, {"options", {{"item", "separator"}, {"accelerator", "Ctrl+S"}}}},
         options_error("a separator has no accelerator")},
        {{{"kind", "normal"}, {"options", {{"accelerator", "Hyper+S"}}}},
         options_error("`Hyper` in \"Hyper+S\" is not a modifier (Ctrl, Shift, Alt or Super); only the last part "
                       "names the key")},
        {{{"kind", "normal"}, {"options", {{"items", Json::array({free_item})}}}},
         options_error("a normal item holds no items")},
        {{{"kind", "icon"}, {"options", {{"items", Json::array({free_item})}}}},
         options_error("an icon item holds no items")},
        {{{"kind", "predefined"}, {"options", {{"item", "paste_special"}}}},
         options_error("`paste_special` is not a predefined item")},
        {{{"kind", "predefined"}},
         options_error("a predefined item names its `item`: separator, copy, cut, paste, select_all, undo, redo, "
                       "minimize, maximize, close_window, quit or about")},
        {{{"kind", "normal"}, {"options", {{"id", ""}}}},
         options_error("`id` is string \"\", expected a text that is not empty")},
        {{{"kind", "normal"}, {"options", {{"text", 5}}}}, options_error("`text` is integer `5`, expected a string")},
        {{{"kind", "normal"}, {"options", {{"enabled", "yes"}}}},
         options_error("`enabled` is string \"yes\", expected a boolean")},
        {{{"kind", "check"}, {"options", {{"checked", 1}}}},
         options_error("`checked` is integer `1`, expected a boolean")},
        {{{"kind", "normal"}, {"options", {{"accelerator", true}}}},
         options_error("`accelerator` is boolean `true`, expected a string")},
        {{{"kind", "icon"}, {"options", {{"icon", true}}}},
         options_error("invalid type: boolean `true`, expected an image's rid, an icon name or an array of bytes")},
        {{{"kind", "menu"}, {"options", {{"items", {free_item, 999}}}}},
         error("new", "items", "there is no resource with id 999")},
        {{{"kind", "menu"}, {"options", {{"items", {free_item, held}}}}},
         options_error("item 1 (`held`) is in a menu already; remove it from there first")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        EXPECT_EQ(send("new", c.args), c.answer);
    }
    EXPECT_EQ(table->size(), open);
    // The last two cases list `free_item` before the entry that is refused. Were items attached
    // one by one while the list is checked, `free_item` would be left with a parent here.
    EXPECT_EQ(node(free_item)->parent(), nullptr);
}

// The steps run in order on the same three nodes, so an answer depends on the steps before it:
// `text` gives "_Open", then "_Save" once `set_text` has run.
TEST_F(MenuFixture, StateCommandsReadBackWhatTheySetAndReportEachChange)
{
    const ResourceId open = make("normal", {{"text", "_Open"}});
    const ResourceId wrap = make("check");
    const ResourceId file = make("submenu", {{"text", "_File"}});
    struct Step {
        std::string_view command;
        Json args;
        ResourceId changed; // 0: a question, nothing changes
        std::string answer;
    };
    // An empty text is a valid value for `set_text`, and reading it back answers "ok: " with
    // nothing after it. No step reads an accelerator back, so those two are checked on the nodes
    // after the loop.
    const std::vector<Step> steps{
        {"text", {{"rid", open}}, 0, "ok: _Open"},
        {"set_text", {{"rid", open}, {"text", "_Save"}}, open, "ok: null"},
        {"text", {{"rid", open}}, 0, "ok: _Save"},
        {"set_text", {{"rid", file}, {"text", ""}}, file, "ok: null"},
        {"text", {{"rid", file}}, 0, "ok: "},
        {"is_enabled", {{"rid", open}}, 0, "ok: true"},
        {"set_enabled", {{"rid", open}, {"enabled", false}}, open, "ok: null"},
        {"is_enabled", {{"rid", open}}, 0, "ok: false"},
        {"set_enabled", {{"rid", file}, {"enabled", false}}, file, "ok: null"},
        {"is_enabled", {{"rid", file}}, 0, "ok: false"},
        {"is_checked", {{"rid", wrap}}, 0, "ok: false"},
        {"set_checked", {{"rid", wrap}, {"checked", true}}, wrap, "ok: null"},
        {"is_checked", {{"rid", wrap}}, 0, "ok: true"},
        {"set_accelerator", {{"rid", open}, {"accelerator", "Ctrl+Shift+S"}}, open, "ok: null"},
        {"set_accelerator", {{"rid", wrap}, {"accelerator", "Alt+W"}}, wrap, "ok: null"},
    };
    // How many reports are expected so far. The first step is a question and expects a count of 0,
    // which also shows that making the three nodes reported no change.
    std::size_t changes = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.command) + " " + step.args.dump());
        EXPECT_EQ(send(step.command, step.args), step.answer);
        if (step.changed != 0) {
            ++changes;
            // This has to stop the test when it fails, because `back()` on an empty list is
            // undefined.
            ASSERT_EQ(backend.changed.size(), changes);
            // Compares addresses: the backend must be told of the very node the table holds for
            // this rid, not of a copy.
            EXPECT_EQ(backend.changed.back(), node(step.changed).get());
        }
        // For a question the expected count has not moved, so this catches a read that reports a
        // change.
        EXPECT_EQ(backend.changed.size(), changes);
    }
    EXPECT_EQ(spelled(node(open)->accelerator), "Ctrl+Shift+s");
    EXPECT_EQ(spelled(node(wrap)->accelerator), "Alt+w");
    // Null takes the accelerator away and counts as a change like any other. Not every setter
    // accepts null: `set_checked` refuses it in the next test.
    EXPECT_EQ(send("set_accelerator", {{"rid", open}, {"accelerator", nullptr}}), "ok: null");
    EXPECT_EQ(spelled(node(open)->accelerator), "none");
    EXPECT_EQ(backend.changed.back(), node(open).get());
}

// When the kind lacks the state, the refusal blames `rid`, even though the value sent is a valid
// one. When the kind has the state but the value is missing or of the wrong type, it blames the
// value's own argument.
TEST_F(MenuFixture, StateCommandsRefuseKindsWithoutThatState)
{
    // One node of each kind. `open` gets a text and an accelerator so that the end of the test can
    // tell whether a refused setter touched them.
    const ResourceId menu = make("menu");
    const ResourceId open = make("normal", {{"text", "_Open"}, {"accelerator", "Ctrl+O"}});
    const ResourceId wrap = make("check", {{"text", "_Wrap"}});
    const ResourceId file = make("submenu");
    const ResourceId line = make("predefined", {{"item", "separator"}});
    const ResourceId picture = make("icon");
    struct Case {
        std::string_view command;
        Json args;
        std::string answer;
    };
    // "Ctrl+" is a string, so it passes the type check and fails in parsing: the part after the
    // plus is empty. The number 7 fails earlier, on its type.
    const std::vector<Case> cases{
        {"text", {{"rid", menu}}, error("text", "rid", "a menu has no text")},
        {"set_text", {{"rid", line}, {"text", "x"}}, error("set_text", "rid", "a separator has no text")},
        {"is_enabled", {{"rid", menu}}, error("is_enabled", "rid", "a menu has no enabled state")},
        {"set_enabled",
         {{"rid", line}, {"enabled", false}},
         error("set_enabled", "rid", "a separator has no enabled state")},
        {"is_checked", {{"rid", open}}, error("is_checked", "rid", "a normal item has no checked state")},
        {"set_checked",
         {{"rid", file}, {"checked", true}},
         error("set_checked", "rid", "a submenu item has no checked state")},
        {"set_accelerator",
         {{"rid", file}, {"accelerator", "Ctrl+F"}},
         error("set_accelerator", "rid", "a submenu item has no accelerator")},
        {"set_icon", {{"rid", wrap}, {"icon", "x"}}, error("set_icon", "rid", "a check item has no icon")},
        {"is_checked", {{"rid", picture}}, error("is_checked", "rid", "an icon item has no checked state")},
        {"set_text",
         {{"rid", open}, {"text", 5}},
         error("set_text", "text", "invalid type: integer `5`, expected a string")},
        {"set_text", {{"rid", open}}, error("set_text", "text", "command set_text missing required key text")},
        {"set_enabled",
         {{"rid", open}, {"enabled", "no"}},
         error("set_enabled", "enabled", "invalid type: string \"no\", expected a boolean")},
        {"set_checked",
         {{"rid", wrap}, {"checked", nullptr}},
         error("set_checked", "checked", "invalid type: null, expected a boolean")},
        {"set_accelerator",
         {{"rid", open}, {"accelerator", "Ctrl+"}},
         error("set_accelerator", "accelerator", "\"Ctrl+\" has an empty part next to a \"+\"")},
        {"set_accelerator",
         {{"rid", open}, {"accelerator", 7}},
         error("set_accelerator", "accelerator", "invalid type: integer `7`, expected a string")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        EXPECT_EQ(send(c.command, c.args), c.answer);
    }
    EXPECT_EQ(node(open)->text, "_Open");
    EXPECT_EQ(spelled(node(open)->accelerator), "Ctrl+o");
    EXPECT_FALSE(node(wrap)->checked);
    // Neither making the nodes nor any refused call may report a change.
    EXPECT_EQ(backend.changed, std::vector<const MenuNode*>{});
}

} // namespace
