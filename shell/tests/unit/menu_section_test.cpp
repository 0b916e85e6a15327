// Menus: the menu section's commands on the fake desktop. The tree's rules and their refusals, the
// accelerator reader, options and state per kind, showing menus, choosing items, the default menu, and
// how the resource ids of nodes come and go while the nodes themselves stay where they are shown.

#include "answer_text.hpp"
#include "event_deliveries.hpp"
#include "fake_backend.hpp"
#include "hull/menu/menu.hpp"
#include "hull/sections/event.hpp"
#include "hull/sections/image.hpp"
#include "hull/sections/menu.hpp"
#include "hull/sections/page_limits.hpp"
#include "hull/sections/resources.hpp"
#include "section_call.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using hull::Json;
using hull::MenuNode;
using hull::ResourceId;
using hull::testing::call;
using hull::testing::Outcome;
using Rids = std::vector<ResourceId>;

using hull::testing::answer_text;
constexpr auto error = hull::testing::argument_error;

// An accelerator as one text, the modifiers in a fixed order: "Ctrl+Shift+Page_Up".
std::string spelled(const std::optional<hull::Accelerator>& accelerator)
{
    if (!accelerator)
        return "none";
    std::string text;
    for (const auto& [on, name] : {std::pair{accelerator->ctrl, "Ctrl+"},
                                   std::pair{accelerator->shift, "Shift+"},
                                   std::pair{accelerator->alt, "Alt+"},
                                   std::pair{accelerator->super, "Super+"}}) {
        if (on)
            text += name;
    }
    return text + accelerator->key;
}

// The message of every event delivered since the last look, with the web view it ran in.
std::vector<std::pair<std::string, Json>> delivered(hull::testing::FakeBackend& backend)
{
    std::vector<std::pair<std::string, Json>> out;
    for (hull::testing::Delivery& delivery : hull::testing::deliveries(backend))
        out.emplace_back(std::move(delivery.webview), std::move(delivery.message));
    return out;
}

const std::string not_open = " is not open in this web view: it was closed, or released when its page was left";

struct MenuFixture : ::testing::Test {
    hull::testing::FakeBackend backend;
    std::shared_ptr<hull::ResourceTable> table = std::make_shared<hull::ResourceTable>();
    hull::EventSection events{backend};
    hull::ResourcesSection resources{table};
    hull::ImageSection images{table, backend};
    hull::MenuSection section{table, backend, events, hull::AboutInfo{"Vorn", "1.2.3"}};

    MenuFixture()
    {
        backend.windows["main"] = {};
        backend.windows["other"] = {};
        // As the application wires them: the backend reports chosen items to the menu section.
        backend.on_menu_item_chosen(
            [this](std::string_view window, const std::shared_ptr<MenuNode>& item) { section.chosen(window, item); });
    }

    std::string send(std::string_view command, const Json& args, const std::string& caller = "main")
    {
        return answer_text(call(section, command, args, caller));
    }

    // A new node of `kind`, made by the web view `caller`; its rid.
    ResourceId make(std::string_view kind, const Json& options = nullptr, const std::string& caller = "main")
    {
        const Outcome made = call(section, "new", {{"kind", kind}, {"options", options}}, caller);
        EXPECT_TRUE(made.answer && made.answer->ok) << answer_text(made);
        return made.answer && made.answer->ok ? made.answer->value[0].get<ResourceId>() : 0;
    }

    ResourceId make_image()
    {
        const Outcome made = call(images, "new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
        EXPECT_TRUE(made.answer && made.answer->ok) << answer_text(made);
        return made.answer->value.get<ResourceId>();
    }

    // The node behind `rid`, straight from the table.
    std::shared_ptr<MenuNode> node(ResourceId rid) const
    {
        auto found = table->get<MenuNode>("main", rid);
        EXPECT_TRUE(found) << found.error();
        return found ? found.value() : nullptr;
    }

    // The rids `items` answers for `menu`, in order.
    Rids items_of(ResourceId menu)
    {
        const Outcome listed = call(section, "items", {{"rid", menu}});
        EXPECT_TRUE(listed.answer && listed.answer->ok) << answer_text(listed);
        Rids rids;
        if (listed.answer && listed.answer->ok) {
            for (const Json& entry : listed.answer->value)
                rids.push_back(entry[0].get<ResourceId>());
        }
        return rids;
    }
};

TEST_F(MenuFixture, EachChangeOfAMenuPutsItsItemsInTheOrderAskedAndIsReported)
{
    const auto normal = [&](const char* id) { return make("normal", {{"id", id}}); };
    const ResourceId a = normal("a"), b = normal("b"), c = normal("c"), d = normal("d"), e = normal("e"),
                     f = normal("f");
    const ResourceId menu = make("menu", {{"items", {a, b}}});
    EXPECT_EQ(items_of(menu), (Rids{a, b}));
    EXPECT_EQ(node(a)->parent(), node(menu).get());

    struct Step {
        std::string_view command;
        Json args;
        std::string answer;
        Rids order;
    };
    const std::vector<Step> steps{
        {"append", {{"rid", menu}, {"items", c}}, "ok: null", {a, b, c}},
        {"prepend", {{"rid", menu}, {"items", Json::array({d})}}, "ok: null", {d, a, b, c}},
        {"insert", {{"rid", menu}, {"items", {e, f}}, {"position", 2}}, "ok: null", {d, a, e, f, b, c}},
        {"remove", {{"rid", menu}, {"item", a}}, "ok: null", {d, e, f, b, c}},
        {"insert", {{"rid", menu}, {"items", a}, {"position", 5}}, "ok: null", {d, e, f, b, c, a}},
        {"remove_at", {{"rid", menu}, {"position", 0}}, "ok: " + Json::array({d, "normal"}).dump(), {e, f, b, c, a}},
        {"remove_at", {{"rid", menu}, {"position", 4}}, "ok: " + Json::array({a, "normal"}).dump(), {e, f, b, c}},
    };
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
    EXPECT_EQ(send("append", {{"rid", make("submenu")}, {"items", {a, d}}}), "ok: null");
}

TEST_F(MenuFixture, GetFindsTheFirstItemWithAnIdDepthFirst)
{
    const ResourceId deep = make("normal", {{"id", "twin"}});
    const ResourceId sub = make("submenu", {{"id", "sub"}, {"items", Json::array({deep})}});
    const ResourceId shallow = make("check", {{"id", "twin"}});
    const ResourceId menu = make("menu", {{"items", {sub, shallow}}});
    EXPECT_EQ(send("get", {{"rid", menu}, {"id", "twin"}}), "ok: " + Json::array({deep, "normal"}).dump());
    EXPECT_EQ(send("get", {{"rid", menu}, {"id", "sub"}}), "ok: " + Json::array({sub, "submenu"}).dump());
    EXPECT_EQ(send("get", {{"rid", sub}, {"id", "twin"}}), "ok: " + Json::array({deep, "normal"}).dump());
    EXPECT_EQ(send("get", {{"rid", menu}, {"id", "none"}}), "ok: null");
    EXPECT_EQ(send("items", {{"rid", menu}}),
              "ok: " + Json::array({Json::array({sub, "submenu"}), Json::array({shallow, "check"})}).dump());
}

TEST_F(MenuFixture, RefusesWhatWouldBreakTheTreeAndChangesNothing)
{
    const ResourceId a = make("normal", {{"id", "a"}});
    const ResourceId a2 = make("normal", {{"id", "a2"}});
    const ResourceId menu = make("menu", {{"id", "m"}, {"items", {a, a2}}});
    const ResourceId b = make("normal", {{"id", "b"}});
    const ResourceId other = make("menu", {{"id", "o"}, {"items", Json::array({b})}});
    const ResourceId c = make("normal", {{"id", "c"}});
    const ResourceId inner = make("submenu", {{"id", "inner"}});
    const ResourceId outer = make("submenu", {{"id", "outer"}, {"items", Json::array({inner})}});
    const ResourceId image = make_image();
    const ResourceId closed = make("normal");
    ASSERT_EQ(answer_text(call(resources, "close", {{"rid", closed}})), "ok: null");
    const std::size_t open = table->size();

    const std::string closed_text = "resource " + std::to_string(closed) + not_open;
    const std::string image_text = "resource " + std::to_string(image) + " is of kind `image`, not `menu`";
    // One call carries at most as many items as a page may hold; a longer list is refused by its length.
    const Json too_many(std::vector<ResourceId>(hull::max_items_per_call + 1, c));
    const std::string too_many_text = "holds 65537 items, more than the 65536 one call may carry";
    ASSERT_EQ(hull::max_items_per_call, 65536u);
    struct Case {
        std::string_view command;
        Json args;
        std::string answer;
    };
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
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.command) + " " + test.args.dump());
        EXPECT_EQ(send(test.command, test.args), test.answer);
    }
    EXPECT_EQ(items_of(menu), (Rids{a, a2}));
    EXPECT_EQ(items_of(other), Rids{b});
    EXPECT_EQ(items_of(outer), Rids{inner});
    EXPECT_EQ(items_of(inner), Rids{});
    EXPECT_EQ(node(c)->parent(), nullptr);
    EXPECT_EQ(node(outer)->parent(), nullptr);
    EXPECT_EQ(backend.changed, std::vector<const MenuNode*>{});
    EXPECT_EQ(table->size(), open);
}

TEST(ParseAccelerator, ReadsModifiersInAnySpellingAndCaseThenOneKey)
{
    const std::vector<std::pair<std::string_view, std::string_view>> accepted{
        {"Ctrl+Q", "Ctrl+q"},
        {"ctrl+shift+q", "Ctrl+Shift+q"},
        {"CONTROL+A", "Ctrl+a"},
        {"CmdOrCtrl+Shift+K", "Ctrl+Shift+k"},
        {"CommandOrControl+1", "Ctrl+1"},
        {"Alt+F4", "Alt+F4"},
        {"option+f12", "Alt+F12"},
        {"Super+x", "Super+x"},
        {"Meta+x", "Super+x"},
        {"Cmd+x", "Super+x"},
        {"Command+x", "Super+x"},
        {"Super+Alt+Shift+Ctrl+Z", "Ctrl+Shift+Alt+Super+z"},
        {"F1", "F1"},
        {"F24", "F24"},
        {"Enter", "Return"},
        {"Shift+space", "Shift+space"},
        {"Backspace", "BackSpace"},
        {"Esc", "Escape"},
        {"PageUp", "Page_Up"},
        {"pagedown", "Page_Down"},
        {"ArrowLeft", "Left"},
        {"Del", "Delete"},
        {"Ctrl+=", "Ctrl+equal"},
        {"Ctrl+,", "Ctrl+comma"},
        {"Ctrl+.", "Ctrl+period"},
        {"Ctrl+-", "Ctrl+minus"},
        {"Ctrl+/", "Ctrl+slash"},
        {"Ctrl+;", "Ctrl+semicolon"},
        {"Ctrl+'", "Ctrl+apostrophe"},
        {"Ctrl+[", "Ctrl+bracketleft"},
        {"Ctrl+]", "Ctrl+bracketright"},
        {"Ctrl+\\", "Ctrl+backslash"},
        {"Ctrl+`", "Ctrl+grave"},
        {"Ctrl+Plus", "Ctrl+plus"},
        {"Ctrl++", "Ctrl+plus"},
        {"Ctrl+Shift++", "Ctrl+Shift+plus"},
        {"+", "plus"},
    };
    for (const auto& [text, expected] : accepted) {
        SCOPED_TRACE(text);
        const auto parsed = hull::parse_accelerator(text);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(spelled(parsed.value()), expected);
    }

    const std::string not_a_key =
        " is not a key: write a letter, a digit, a punctuation mark, F1 to F24 or a key name such as Enter or PageUp";
    const std::string not_a_modifier =
        " is not a modifier (Ctrl, Shift, Alt or Super); only the last part names the key";
    const std::vector<std::pair<std::string_view, std::string>> refused{
        {"", "an accelerator is not empty: write a key, such as \"Ctrl+Q\""},
        {"Ctrl+", "\"Ctrl+\" has an empty part next to a \"+\""},
        {"+A", "\"+A\" has an empty part next to a \"+\""},
        {"Ctrl++A", "\"Ctrl++A\" has an empty part next to a \"+\""},
        {"Ctrl+Foo", "`Foo` in \"Ctrl+Foo\"" + not_a_key},
        {"Ctrl", "`Ctrl` in \"Ctrl\"" + not_a_key},
        {"F25", "`F25` in \"F25\"" + not_a_key},
        {"F0", "`F0` in \"F0\"" + not_a_key},
        {"F01", "`F01` in \"F01\"" + not_a_key},
        {"Hyper+A", "`Hyper` in \"Hyper+A\"" + not_a_modifier},
        {"A+B", "`A` in \"A+B\"" + not_a_modifier},
    };
    for (const auto& [text, expected] : refused) {
        SCOPED_TRACE(text);
        const auto parsed = hull::parse_accelerator(text);
        EXPECT_EQ(parsed ? "accepted as " + spelled(parsed.value()) : parsed.error(), expected);
    }
}

TEST_F(MenuFixture, NewGivesEachKindTheOptionsItTakes)
{
    EXPECT_EQ(send("new", {{"kind", "icon"}}), "ok: " + Json::array({1, "icon"}).dump());
    const auto plain = node(1);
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
        std::string accelerator;
    };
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
        EXPECT_EQ(item->about.name, "Vorn");
        EXPECT_EQ(item->about.version, "1.2.3");
    }
}

TEST_F(MenuFixture, NewRefusesOptionsTheKindDoesNotTakeAndMakesNothing)
{
    const ResourceId free_item = make("normal", {{"id", "free"}});
    const ResourceId held = make("normal", {{"id", "held"}});
    make("menu", {{"items", Json::array({held})}});
    const std::size_t open = table->size();

    const auto options_error = [](std::string_view text) { return error("new", "options", text); };
    struct Case {
        Json args;
        std::string answer;
    };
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
    EXPECT_EQ(node(free_item)->parent(), nullptr);
}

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
    std::size_t changes = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.command) + " " + step.args.dump());
        EXPECT_EQ(send(step.command, step.args), step.answer);
        if (step.changed != 0) {
            ++changes;
            ASSERT_EQ(backend.changed.size(), changes);
            EXPECT_EQ(backend.changed.back(), node(step.changed).get());
        }
        EXPECT_EQ(backend.changed.size(), changes);
    }
    EXPECT_EQ(spelled(node(open)->accelerator), "Ctrl+Shift+s");
    EXPECT_EQ(spelled(node(wrap)->accelerator), "Alt+w");
    EXPECT_EQ(send("set_accelerator", {{"rid", open}, {"accelerator", nullptr}}), "ok: null");
    EXPECT_EQ(spelled(node(open)->accelerator), "none");
    EXPECT_EQ(backend.changed.back(), node(open).get());
}

TEST_F(MenuFixture, StateCommandsRefuseKindsWithoutThatState)
{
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
    EXPECT_EQ(backend.changed, std::vector<const MenuNode*>{});
}

TEST_F(MenuFixture, AnIconIsAnImagesPixelsAThemeNameOrBytesThatDecode)
{
    const auto refuse_everything = backend.decoder;
    const ResourceId item = make("icon");
    const auto icon = [&]() -> const hull::MenuIcon& { return node(item)->icon; };
    const ResourceId image = make_image();

    EXPECT_EQ(send("set_icon", {{"rid", item}, {"icon", image}}), "ok: null");
    ASSERT_TRUE(icon().image);
    EXPECT_EQ(icon().image->rgba, (hull::Bytes{1, 2, 3, 4}));
    EXPECT_EQ(backend.changed.back(), node(item).get());
    // The item keeps its own copy of the pixels: closing the image leaves the icon as it was.
    ASSERT_EQ(answer_text(call(resources, "close", {{"rid", image}})), "ok: null");
    ASSERT_TRUE(icon().image);
    EXPECT_EQ(icon().image->rgba, (hull::Bytes{1, 2, 3, 4}));

    EXPECT_EQ(send("set_icon", {{"rid", item}, {"icon", "document-save"}}), "ok: null");
    EXPECT_EQ(icon().theme_name, "document-save");
    EXPECT_FALSE(icon().image);

    // Bytes go to the desktop's decoder, and only whole bytes get there. The numbers built here are
    // signed, as C++ builds them; read from the page's text they are unsigned, and both count alike.
    std::vector<std::vector<std::uint8_t>> decoded;
    backend.decoder = [&](std::span<const std::uint8_t> bytes) -> hull::Result<hull::RgbaImage> {
        decoded.emplace_back(bytes.begin(), bytes.end());
        if (bytes.size() < 3)
            return hull::Error{"too short"};
        return hull::RgbaImage{1, 1, {9, 9, 9, 9}};
    };
    EXPECT_EQ(send("set_icon", {{"rid", item}, {"icon", {137, 80, 78}}}), "ok: null");
    ASSERT_TRUE(icon().image);
    EXPECT_EQ(icon().image->rgba, (hull::Bytes{9, 9, 9, 9}));
    EXPECT_TRUE(icon().theme_name.empty());
    const std::size_t changes = backend.changed.size();

    struct Case {
        Json icon;
        std::string answer;
    };
    const std::vector<Case> refused{
        {{1, 2}, error("set_icon", "icon", "the icon cannot be read: too short")},
        {{1, 2, 256}, error("set_icon", "icon", "item 2 is integer `256`, not a byte (a whole number from 0 to 255)")},
        {"", error("set_icon", "icon", "an icon name is not empty")},
        {image, error("set_icon", "icon", "resource " + std::to_string(image) + not_open)},
        {item, error("set_icon", "icon", "resource " + std::to_string(item) + " is of kind `menu`, not `image`")},
        {{{"name", "x"}},
         error("set_icon", "icon", "invalid type: map, expected an image's rid, an icon name or an array of bytes")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.icon.dump());
        EXPECT_EQ(send("set_icon", {{"rid", item}, {"icon", c.icon}}), c.answer);
    }
    EXPECT_EQ(send("set_icon", {{"rid", item}}),
              error("set_icon", "icon", "command set_icon missing required key icon"));
    EXPECT_EQ(decoded, (std::vector<std::vector<std::uint8_t>>{{137, 80, 78}, {1, 2}}));
    EXPECT_EQ(icon().image->rgba, (hull::Bytes{9, 9, 9, 9}));
    EXPECT_EQ(backend.changed.size(), changes);

    EXPECT_EQ(send("set_icon", {{"rid", item}, {"icon", nullptr}}), "ok: null");
    EXPECT_TRUE(icon().empty());
    EXPECT_EQ(backend.changed.size(), changes + 1);

    // The fake desktop's own decoder refuses everything, as a damaged file would be refused.
    backend.decoder = refuse_everything;
    EXPECT_EQ(send("new", {{"kind", "icon"}, {"options", {{"icon", {1, 2, 3}}}}}),
              error("new", "options", "the icon cannot be read: the fake desktop decodes no images"));
}

TEST_F(MenuFixture, PopsUpOverAWindowAtThePointerOrAtAPoint)
{
    const ResourceId menu = make("menu", {{"items", Json::array({make("normal")})}});
    const ResourceId theirs = make("menu", {{"items", Json::array({make("normal", nullptr, "other")})}}, "other");
    EXPECT_EQ(send("popup", {{"rid", menu}}), "ok: null");
    EXPECT_EQ(send("popup", {{"rid", menu}, {"at", {{"x", 10.7}, {"y", -4}}}, {"window", "other"}}), "ok: null");
    EXPECT_EQ(send("popup", {{"rid", theirs}, {"at", nullptr}, {"window", nullptr}}, "other"), "ok: null");
    ASSERT_EQ(backend.popups.size(), 3u);
    EXPECT_EQ(backend.popups[0].window, "main");
    EXPECT_EQ(backend.popups[0].menu, node(menu));
    EXPECT_FALSE(backend.popups[0].at);
    EXPECT_EQ(backend.popups[1].window, "other");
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

TEST_F(MenuFixture, SetsAndTakesAwayMenuBars)
{
    const ResourceId menu = make("menu");
    const ResourceId bar = make("submenu");
    const auto shown = [&](const char* window) { return backend.menu_bars.at(window); };
    EXPECT_EQ(send("set_as_window_menu", {{"rid", menu}}), "ok: null");
    EXPECT_EQ(send("set_as_window_menu", {{"rid", bar}, {"window", "other"}}), "ok: null");
    EXPECT_EQ(shown("main"), node(menu));
    EXPECT_EQ(shown("other"), node(bar));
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
    EXPECT_EQ(backend.menu_bars.size(), 2u);
    EXPECT_EQ(shown("main"), nullptr);

    // The application's menu bar shows in every window without one of its own.
    EXPECT_EQ(send("set_as_app_menu", {{"rid", menu}}), "ok: null");
    EXPECT_EQ(shown("main"), node(menu));
    EXPECT_EQ(shown("other"), node(menu));
    EXPECT_EQ(send("set_as_app_menu", {{"rid", make("normal")}}),
              error("set_as_app_menu", "rid", "a normal item has no items"));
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
    EXPECT_EQ(shown("other"), nullptr);
    EXPECT_EQ(send("set_as_app_menu", {{"rid", bar}}), "ok: null");
    EXPECT_EQ(shown("main"), node(menu));
    EXPECT_EQ(shown("other"), node(bar));
    EXPECT_EQ(send("set_as_window_menu", {{"rid", nullptr}}), "ok: null");
    EXPECT_EQ(shown("main"), node(bar));

    // Another desktop's places for a menu: a menu is taken and nothing happens; anything else is refused.
    const ResourceId item = make("normal");
    for (const char* command : {"set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(send(command, {{"rid", bar}}), "ok: null");
        EXPECT_EQ(send(command, {{"rid", item}}), error(command, "rid", "a normal item has no items"));
        EXPECT_EQ(send(command, {{"rid", 999}}), error(command, "rid", "there is no resource with id 999"));
    }
    EXPECT_EQ(shown("main"), node(bar));
    EXPECT_EQ(shown("other"), node(bar));
    EXPECT_EQ(backend.menu_bars.size(), 2u);
    EXPECT_TRUE(backend.popups.empty());
    EXPECT_TRUE(backend.changed.empty());
}

TEST_F(MenuFixture, AWindowOpensWithTheApplicationsMenuBarNotTheOneAnEarlierWindowOfItsLabelHad)
{
    const ResourceId own = make("menu");
    const ResourceId app = make("menu");
    EXPECT_EQ(section.menu_bar_for_new_window("third"), nullptr);
    ASSERT_EQ(send("set_as_window_menu", {{"rid", own}, {"window", "other"}}), "ok: null");
    ASSERT_EQ(send("set_as_app_menu", {{"rid", app}}), "ok: null");
    EXPECT_EQ(backend.menu_bars.at("other"), node(own));

    backend.windows.erase("other");
    EXPECT_EQ(section.menu_bar_for_new_window("other"), node(app));
    backend.windows["other"] = {};
    backend.menu_bars["other"] = node(app);
    // The new window has no menu bar of its own, so it follows the application's.
    ASSERT_EQ(send("set_as_app_menu", {{"rid", nullptr}}), "ok: null");
    EXPECT_EQ(backend.menu_bars.at("other"), nullptr);
}

TEST_F(MenuFixture, ChoosingAnItemEmitsItsIdToTheWindowItWasChosenIn)
{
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
    ASSERT_TRUE(backend.menu_listener);
    const auto message = [](std::uint32_t listener, std::string_view id) {
        return Json{{"event", "hull://menu"}, {"id", listener}, {"payload", id}};
    };
    using Deliveries = std::vector<std::pair<std::string, Json>>;

    backend.menu_listener("main", node(open));
    EXPECT_EQ(delivered(backend), (Deliveries{{"main", message(1, "open")}}));
    EXPECT_TRUE(backend.changed.empty());

    // A check item has turned over by the time the page hears of it, and whatever shows it follows.
    backend.menu_listener("other", node(wrap));
    EXPECT_TRUE(node(wrap)->checked);
    EXPECT_EQ(backend.changed, std::vector<const MenuNode*>{node(wrap).get()});
    EXPECT_EQ(delivered(backend), (Deliveries{{"main", message(1, "wrap")}, {"other", message(2, "wrap")}}));
    backend.menu_listener("main", node(wrap));
    EXPECT_EQ(send("is_checked", {{"rid", wrap}}), "ok: false");
    EXPECT_EQ(backend.changed.size(), 2u);
    EXPECT_EQ(delivered(backend), (Deliveries{{"main", message(1, "wrap")}}));
}

TEST_F(MenuFixture, TheDefaultMenuHoldsTheApplicationEditAndWindowSubmenus)
{
    const Outcome made = call(section, "create_default", Json::object());
    ASSERT_TRUE(made.answer && made.answer->ok) << answer_text(made);
    EXPECT_EQ(made.answer->value[1], "menu");
    const ResourceId root = made.answer->value[0].get<ResourceId>();
    const Rids submenus = items_of(root);
    ASSERT_EQ(submenus.size(), 3u);
    EXPECT_EQ(items_of(root), submenus);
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
        for (const auto& item : node(submenus[i])->items()) {
            EXPECT_EQ(item->kind, hull::MenuKind::predefined);
            items.push_back(item->predefined);
        }
        EXPECT_EQ(items, expected[i].second);
    }

    // An item the page has no rid for gets one when asked for, and keeps it.
    const std::shared_ptr<MenuNode> quit = node(submenus[0])->items()[2];
    const std::string quit_answer = send("get", {{"rid", root}, {"id", quit->id}});
    EXPECT_EQ(table->size(), 5u);
    EXPECT_EQ(send("get", {{"rid", submenus[0]}, {"id", quit->id}}), quit_answer);
    const Rids app = items_of(submenus[0]);
    EXPECT_EQ(quit_answer, "ok: " + Json::array({app[2], "predefined"}).dump());
    EXPECT_EQ(items_of(submenus[0]), app);
    EXPECT_EQ(table->size(), 7u);
    EXPECT_EQ(send("text", {{"rid", app[0]}}), "ok: _About Vorn");
    EXPECT_EQ(send("text", {{"rid", app[2]}}), "ok: _Quit");
    EXPECT_EQ(spelled(quit->accelerator), "Ctrl+q");

    // Without a name the application's submenu still has a label.
    int next = 0;
    const auto unnamed = hull::make_default_menu({}, [&] { return "n" + std::to_string(++next); });
    EXPECT_EQ(unnamed->items()[0]->text, "_App");
}

TEST_F(MenuFixture, ATreeIsAtMostSixtyFourLevelsDeepHoweverItIsPutTogether)
{
    // A chain of submenus, each made holding the one before: `levels` levels from the submenu at its top
    // ("<name> <levels>") down to the normal item at its bottom ("<name> 1").
    const auto chain = [&](const std::string& name, std::size_t levels) {
        ResourceId top = make("normal", {{"id", name + " 1"}});
        for (std::size_t level = 2; level <= levels; ++level)
            top = make("submenu", {{"id", name + " " + std::to_string(level)}, {"items", Json::array({top})}});
        return top;
    };
    const auto rid_of = [&](ResourceId menu, const std::string& id) {
        const Outcome found = call(section, "get", {{"rid", menu}, {"id", id}});
        EXPECT_TRUE(found.answer && found.answer->ok && found.answer->value.is_array()) << answer_text(found);
        return found.answer->value.is_array() ? found.answer->value[0].get<ResourceId>() : ResourceId{0};
    };
    const std::string too_deep = "would make the menu deeper than 64 levels, the most one may have";

    // 64 levels: the menu and a chain of 63 below it.
    const ResourceId menu = make("menu", {{"items", Json::array({chain("long", 63)})}});
    EXPECT_EQ(answer_text(
                  call(section, "new", {{"kind", "menu"}, {"options", {{"items", Json::array({chain("tall", 64)})}}}})),
              error("new", "options", "item 0 (`tall 64`) " + too_deep));
    EXPECT_EQ(send("append", {{"rid", rid_of(menu, "long 2")}, {"items", chain("more", 2)}}),
              error("append", "items", "item 0 (`more 2`) " + too_deep));

    // Beside it a chain of 10, whose second level sits at level 10: a chain of 54 still fits below it,
    // one of 55 does not, and a refused list adds nothing.
    ASSERT_EQ(send("append", {{"rid", menu}, {"items", chain("short", 10)}}), "ok: null");
    const ResourceId short2 = rid_of(menu, "short 2");
    EXPECT_EQ(send("append", {{"rid", short2}, {"items", {chain("fits", 54), chain("over", 55)}}}),
              error("append", "items", "item 1 (`over 55`) " + too_deep));
    EXPECT_EQ(items_of(short2).size(), 1u);
    EXPECT_EQ(send("append", {{"rid", short2}, {"items", chain("fits", 54)}}), "ok: null");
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
    ASSERT_TRUE(rest);
    const std::string full = "error: the page holds 65536 images, menus and menu items already, and one page may "
                             "hold at most 65536; close some, and take items it no longer needs out of their menus";
    EXPECT_EQ(send("create_default", Json::object()), full); // 15 nodes, and none of them is kept
    const ResourceId icon_item = make("icon", {{"icon", image}});
    EXPECT_EQ(send("new", {{"kind", "normal"}}), full);

    // Closing the id of an item that a menu still holds frees nothing; the item going does.
    ASSERT_EQ(answer_text(call(resources, "close", {{"rid", item}})), "ok: null");
    EXPECT_EQ(send("new", {{"kind", "normal"}}), full);
    const Outcome taken = call(section, "remove_at", {{"rid", menu}, {"position", 0}});
    ASSERT_TRUE(taken.answer && taken.answer->ok) << answer_text(taken);
    ASSERT_EQ(answer_text(call(resources, "close", {{"rid", taken.answer->value[0]}})), "ok: null");
    EXPECT_EQ(send("new", {{"kind", "normal"}}).substr(0, 4), "ok: ");

    // The image and the icon hold 8 bytes; with the rest of the page's pixels taken, a new icon is
    // refused under its argument until the old one is let go.
    auto pixels = table->take_share("main", 0, hull::max_page_pixel_bytes - 8);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(send("set_icon", {{"rid", icon_item}, {"icon", image}}),
              error("set_icon",
                    "icon",
                    "the page's images and icons hold 536870912 bytes of pixels already; 4 more would pass the 512 MiB "
                    "one page may hold"));
    EXPECT_EQ(send("set_icon", {{"rid", icon_item}, {"icon", nullptr}}), "ok: null");
    EXPECT_EQ(send("set_icon", {{"rid", icon_item}, {"icon", image}}), "ok: null");
}

TEST_F(MenuFixture, AClosedOrReleasedIdLeavesTheNodeWhereItIsShown)
{
    const ResourceId item = make("normal", {{"id", "open"}});
    const ResourceId menu = make("menu", {{"items", Json::array({item})}});

    ASSERT_EQ(answer_text(call(resources, "close", {{"rid", item}})), "ok: null");
    EXPECT_EQ(send("text", {{"rid", item}}), error("text", "rid", "resource " + std::to_string(item) + not_open));
    const Rids again = items_of(menu);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], item);
    EXPECT_EQ(node(again[0])->id, "open");
    EXPECT_EQ(send("items", {{"rid", menu}}, "other"),
              error("items", "rid", "resource " + std::to_string(menu) + not_open));

    ASSERT_EQ(send("popup", {{"rid", menu}}), "ok: null");
    ASSERT_EQ(send("set_as_window_menu", {{"rid", menu}}), "ok: null");
    table->release_webview("main");
    EXPECT_EQ(table->size(), 0u);
    EXPECT_EQ(send("items", {{"rid", menu}}), error("items", "rid", "resource " + std::to_string(menu) + not_open));
    // What is on screen still holds its tree, and choosing from it still reaches the page.
    const std::shared_ptr<MenuNode> shown = backend.popups.at(0).menu;
    EXPECT_EQ(backend.menu_bars.at("main"), shown);
    ASSERT_EQ(shown->items().size(), 1u);
    EXPECT_EQ(shown->items()[0]->id, "open");
    EXPECT_EQ(shown->items()[0]->parent(), shown.get());
    ASSERT_TRUE(call(events, "listen", {{"event", "hull://menu"}, {"handler", 3}}).answer->ok);
    backend.menu_listener("main", shown->items()[0]);
    const auto got = delivered(backend);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second["payload"], "open");
}

} // namespace
