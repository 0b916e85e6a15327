// The resource table: ids per web view, never handed out twice, and the errors for an id that is
// unknown, closed, another web view's or of another kind; and the resources section that closes one.

#include "hull/sections/resources.hpp"
#include "section_call.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using hull::Json;
using hull::ResourceTable;

struct Picture {
    static constexpr std::string_view resource_kind = "image";
    int value = 0;
};
struct Menu {
    static constexpr std::string_view resource_kind = "menu";
};

std::string error_of(const hull::Result<std::shared_ptr<Picture>>& found) { return found ? "found" : found.error(); }

TEST(ResourceTable, FindsOnlyOpenObjectsOfTheAskingWebViewAndOfTheAskedKind)
{
    ResourceTable table;
    const auto first = table.add("main", std::make_shared<Picture>(Picture{7}));
    const auto menu = table.add("main", std::make_shared<Menu>());
    const auto elsewhere = table.add("other", std::make_shared<Picture>(Picture{9}));
    ASSERT_TRUE(first && menu && elsewhere);
    EXPECT_EQ(std::vector<hull::ResourceId>({first.value(), menu.value(), elsewhere.value()}),
              std::vector<hull::ResourceId>({1, 2, 3}));
    ASSERT_TRUE(table.get<Picture>("main", 1));
    EXPECT_EQ(table.get<Picture>("main", 1).value()->value, 7);

    const std::string not_open = " is not open in this web view: it was closed, or released when its page was left";
    ASSERT_TRUE(table.close("main", 1));
    struct Case {
        std::string webview;
        hull::ResourceId id;
        std::string error;
    };
    const std::vector<Case> cases{
        {"main", 1, "resource 1" + not_open},                     // closed
        {"main", 3, "resource 3" + not_open},                     // another web view's
        {"main", 2, "resource 2 is of kind `menu`, not `image`"}, // another kind
        {"main", 0, "there is no resource with id 0"},            // never handed out
        {"main", 4, "there is no resource with id 4"},            // not yet handed out
        {"main", 4294967295, "there is no resource with id 4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.webview + " " + std::to_string(c.id));
        EXPECT_EQ(error_of(table.get<Picture>(c.webview, c.id)), c.error);
    }
    EXPECT_EQ(table.close("main", 1).error(), "resource 1" + not_open);

    // A closed id is not handed out again.
    EXPECT_EQ(table.add("main", std::make_shared<Picture>()).value(), 4u);
}

TEST(ResourceTable, ReleasingAWebViewDropsItsObjectsAndNoOthers)
{
    ResourceTable table;
    const auto held = std::make_shared<Picture>();
    ASSERT_TRUE(table.add("main", held));
    ASSERT_TRUE(table.add("main", std::make_shared<Menu>()));
    ASSERT_TRUE(table.add("other", std::make_shared<Picture>()));
    EXPECT_EQ(held.use_count(), 2);

    table.release_webview("main");
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(held.use_count(), 1); // the table let go of it
    EXPECT_FALSE(table.get<Picture>("main", 1));
    EXPECT_TRUE(table.get<Picture>("other", 3));
}

// What a page holds is counted while the objects live, refused past each limit, given back when they
// go, and started from nothing for the next page of the same web view.
TEST(ResourceTable, APageIsRefusedSharesPastItsLimitsAndGetsThemBackWhenItsObjectsGo)
{
    ResourceTable table;
    const std::string objects_full = "the page holds 65536 images, menus and menu items already, and one page may hold "
                                     "at most 65536; close some, and take items it no longer needs out of their menus";
    auto all_objects = table.take_share("main", hull::max_page_objects - 1, 0);
    ASSERT_TRUE(all_objects);
    {
        auto last = table.take_share("main", 1, 0);
        ASSERT_TRUE(last);
        const auto refused = table.take_share("main", 1, 0);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), objects_full);
        EXPECT_TRUE(table.take_share("other", 1, 0)); // another web view counts for itself
    }
    EXPECT_TRUE(table.take_share("main", 1, 0)); // the last one went, and its count with it

    auto pixels = table.take_share("main", 0, hull::max_page_pixel_bytes - 4);
    ASSERT_TRUE(pixels);
    const auto too_many = table.take_share("main", 0, 5);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error(),
              "the page's images and icons hold 536870908 bytes of pixels already; 5 more would pass the 512 MiB one "
              "page may hold");
    EXPECT_TRUE(table.take_share("main", 0, 4));

    // The next page starts from nothing, though what the last one made is still alive.
    table.release_webview("main");
    EXPECT_TRUE(table.take_share("main", hull::max_page_objects, hull::max_page_pixel_bytes));
}

TEST(ResourcesSection, ClosesAnObjectOfTheCallersWebViewOnce)
{
    auto table = std::make_shared<ResourceTable>();
    hull::ResourcesSection section(table);
    ASSERT_TRUE(table->add("main", std::make_shared<Picture>()));
    ASSERT_TRUE(table->add("other", std::make_shared<Picture>()));

    struct Case {
        Json args;
        bool ok;
        Json value;
    };
    const std::string prefix = "invalid args `rid` for command `close`: ";
    const std::vector<Case> cases{
        {{{"rid", 1}}, true, Json()},
        {{{"rid", 1}},
         false,
         prefix + "resource 1 is not open in this web view: it was closed, or released when its page was left"},
        {{{"rid", 2}},
         false,
         prefix + "resource 2 is not open in this web view: it was closed, or released when its page was left"},
        {{{"rid", 77}}, false, prefix + "there is no resource with id 77"},
        {Json::object(), false, prefix + "command close missing required key rid"},
        {{{"rid", -1}}, false, prefix + "invalid value: integer `-1`, expected u32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const hull::testing::Outcome outcome = hull::testing::call(section, "close", c.args);
        ASSERT_TRUE(outcome.handled && outcome.answer);
        EXPECT_EQ(outcome.answer->ok, c.ok);
        EXPECT_EQ(outcome.answer->value, c.value);
    }
    EXPECT_EQ(table->size(), 1u); // the other web view's object is still there
}

} // namespace
