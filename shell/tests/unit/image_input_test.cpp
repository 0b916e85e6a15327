// Image input: encoded images as calls and files hand them in, for images and menu icons alike. An
// image too large is refused with one text wherever its bytes come from, and one at the limit goes on
// to the decoder.

#include "answer_text.hpp"
#include "fake_backend.hpp"
#include "hull/base/rgba_image.hpp"
#include "hull/gtk/image_decode.hpp"
#include "hull/sections/event.hpp"
#include "hull/sections/image.hpp"
#include "hull/sections/image_input.hpp"
#include "hull/sections/menu.hpp"
#include "section_call.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using hull::Bytes;
using hull::Json;
constexpr auto error = hull::testing::argument_error;

const std::string too_large = "holds more than the 67108864 bytes an encoded image may have";

struct ImageInputFixture : ::testing::Test {
    hull::testing::FakeBackend backend;
    std::shared_ptr<hull::ResourceTable> table = std::make_shared<hull::ResourceTable>();
    hull::EventSection events{backend};
    hull::ImageSection images{table, backend};
    hull::MenuSection menus{table, backend, events, hull::AboutInfo{"Vorn", "1.2.3"}};
    std::filesystem::path folder;

    ImageInputFixture()
    {
        char folder_template[] = "/tmp/hull-image-input-test-XXXXXX";
        EXPECT_NE(mkdtemp(folder_template), nullptr);
        folder = folder_template;
    }
    ~ImageInputFixture() override { std::filesystem::remove_all(folder); }

    // A file of `size` zero bytes that takes no room on disk.
    std::string sparse_file(const char* name, std::uintmax_t size) const
    {
        const std::filesystem::path path = folder / name;
        std::ofstream{path};
        std::filesystem::resize_file(path, size);
        return path.string();
    }

    std::string send(hull::Section& section, std::string_view command, hull::Payload args)
    {
        return hull::testing::answer_text(
            hull::testing::run(section,
                               hull::Invocation{"plugin:" + std::string(section.name()) + "|" + std::string(command),
                                                std::move(args),
                                                {"main", "main", ""}}));
    }
};

TEST_F(ImageInputFixture, AnEncodedImageTooLargeIsRefusedWithOneTextWhereverItsBytesComeFrom)
{
    ASSERT_EQ(hull::max_encoded_image_bytes, std::size_t{64} << 20);
    const std::string icon_item = send(menus, "new", Json{{"kind", "icon"}});
    ASSERT_EQ(icon_item, R"(ok: [1,"icon"])");
    std::size_t decoded = 0;
    backend.decoder = [&](std::span<const std::uint8_t>) -> hull::Result<hull::RgbaImage> {
        ++decoded;
        return hull::Error{"not decoded here"};
    };
    const auto bytes = [](std::size_t size) { return Json::binary(Bytes(size)); };

    struct Case {
        const char* name;
        hull::Section& section;
        std::string_view command;
        std::function<hull::Payload(std::size_t size)> args; // the call handing in `size` bytes
        std::string (*refused)(std::string_view text);       // the answer for a reason `text`
    };
    const std::string over_path = sparse_file("over.png", hull::max_encoded_image_bytes + 1);
    const std::string at_path = sparse_file("at.png", hull::max_encoded_image_bytes);
    const std::vector<Case> cases{
        {"the whole payload",
         images,
         "from_bytes",
         [](std::size_t size) -> hull::Payload { return Bytes(size); },
         [](std::string_view text) { return error("from_bytes", "bytes", text); }},
        {"a byte list",
         images,
         "from_bytes",
         [&](std::size_t size) -> hull::Payload {
             return Json{{"bytes", bytes(size)}};
         },
         [](std::string_view text) { return error("from_bytes", "bytes", text); }},
        {"an icon option",
         menus,
         "new",
         [&](std::size_t size) -> hull::Payload {
             return Json{{"kind", "icon"}, {"options", {{"icon", bytes(size)}}}};
         },
         [](std::string_view text) { return error("new", "options", text); }},
        {"an icon",
         menus,
         "set_icon",
         [&](std::size_t size) -> hull::Payload {
             return Json{{"rid", 1}, {"icon", bytes(size)}};
         },
         [](std::string_view text) { return error("set_icon", "icon", text); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(send(c.section, c.command, c.args(hull::max_encoded_image_bytes + 1)), c.refused(too_large));
    }
    EXPECT_EQ(decoded, 0u);
    // At the limit the bytes are taken and handed to the decoder.
    EXPECT_EQ(send(images, "from_bytes", Bytes(hull::max_encoded_image_bytes)),
              error("from_bytes", "bytes", "not decoded here"));
    EXPECT_EQ(decoded, 1u);

    // A file says which one it was; it is read up to the limit and no further.
    EXPECT_EQ(send(images, "from_path", Json{{"path", over_path}}),
              error("from_path", "path", "`" + over_path + "` " + too_large));
    EXPECT_EQ(decoded, 1u);
    EXPECT_EQ(send(images, "from_path", Json{{"path", at_path}}),
              error("from_path", "path", "`" + at_path + "`: not decoded here"));
    EXPECT_EQ(decoded, 2u);
    // The decoder refuses the same for whoever else hands it bytes.
    const auto decoder_answer = hull::gtk::decode_image_with_pixbuf(Bytes(hull::max_encoded_image_bytes + 1));
    ASSERT_FALSE(decoder_answer);
    EXPECT_EQ(decoder_answer.error(), "the encoded image " + too_large);
    EXPECT_EQ(table->size(), 1u);
}

} // namespace
