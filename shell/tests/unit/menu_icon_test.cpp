// Icons of menu items: an image's pixels, a theme's icon name, or encoded bytes that decode, and the
// refusal of anything else.

#include "hull/sections/menu_icon.hpp"
#include "menu_fixture.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using hull::Json;
using hull::ResourceId;
using hull::testing::answer_text;
using hull::testing::call;
using hull::testing::MenuFixture;
using hull::testing::not_open;
constexpr auto error = hull::testing::argument_error;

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

} // namespace
