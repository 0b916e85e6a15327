// Images: the image section's commands and their argument errors on the fake desktop, decoding with
// GdkPixbuf: images from pixels and from PNG bytes, and image files.

#include "answer_text.hpp"
#include "encoded_images.hpp"
#include "fake_backend.hpp"
#include "hull/gtk/image_decode.hpp"
#include "hull/sections/image.hpp"
#include "section_call.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using hull::Bytes;
using hull::Json;
using hull::testing::encode;
using hull::testing::sample;

// The image section on the fake desktop, decoding with GdkPixbuf.
struct ImageFixture : ::testing::Test {
    hull::testing::FakeBackend backend;
    // Shared with the section, so a test can count the stored images after its calls.
    std::shared_ptr<hull::ResourceTable> table = std::make_shared<hull::ResourceTable>();
    // Declared after the backend and the table because it is built from both, and so it is also
    // destroyed before them.
    hull::ImageSection section{table, backend};

    // Puts the real decoder into the fake backend, so the error texts expected below for
    // unreadable images are the ones GdkPixbuf gives.
    ImageFixture() { backend.decoder = hull::gtk::decode_image_with_pixbuf; }

    // The answer as "ok: <json>", "ok: bytes <the bytes as a JSON list>" or "error: <text>".
    std::string send(std::string_view command, hull::Payload args)
    {
        const auto outcome = hull::testing::run(
            section, hull::Invocation{"plugin:image|" + std::string(command), std::move(args), {"main", "main", ""}});
        return hull::testing::answer_text(outcome);
    }
};

TEST_F(ImageFixture, AnImageFromPixelsOrPngBytesReportsItsSizeAndGivesItsPixelsBack)
{
    // A byte vector turns into a JSON list of numbers here; Json::binary further down makes the
    // typed-array form of the same bytes.
    const Json pixels = sample.rgba;
    // Ids count up from 1 in the order of creation, which the later calls by rid rely on. The
    // sample is 3 × 2 pixels, so its list holds 24 bytes.
    EXPECT_EQ(send("new", Json{{"rgba", pixels}, {"width", 3}, {"height", 2}}), "ok: 1");
    const Bytes png = encode(sample, "png");
    EXPECT_EQ(send("from_bytes", Json{{"bytes", png}}), "ok: 2");
    EXPECT_EQ(send("from_bytes", png), "ok: 3"); // the whole payload as raw bytes
    // Bytes page script passed as typed arrays, in place of lists of numbers.
    EXPECT_EQ(send("new", Json{{"rgba", Json::binary(sample.rgba)}, {"width", 3}, {"height", 2}}), "ok: 4");
    EXPECT_EQ(send("from_bytes", Json{{"bytes", Json::binary(png)}}), "ok: 5");
    for (int rid : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(rid);
        EXPECT_EQ(send("size", Json{{"rid", rid}}), R"(ok: {"height":2,"width":3})");
        const std::string rgba = send("rgba", Json{{"rid", rid}});
        // Images 1 and 4 were made from raw pixels and must come back byte for byte. The others
        // went through PNG, which need not keep the colour of the fully transparent third pixel,
        // so only the first two pixels (8 bytes) are compared.
        if (rid == 1 || rid == 4)
            EXPECT_EQ(rgba, "ok: bytes " + pixels.dump());
        else
            EXPECT_TRUE(rgba.starts_with("ok: bytes [255,0,0,255,0,255,0,128,")) << rgba;
    }
    EXPECT_EQ(table->size(), 5u);
}

TEST_F(ImageFixture, RefusesArgumentsThatDoNotMakeAnImage)
{
    constexpr auto error = hull::testing::argument_error;
    // The two figures are one limit: 67108864 pixels at 4 bytes each are 256 MiB.
    const std::string too_large = " pixels are more than an image may hold (256 MiB of pixels, 67108864 pixels)";
    struct Case {
        std::string_view command;
        Json args;
        std::string answer;
    };
    // The large sizes would overflow careless arithmetic: 65536 × 65536 is 2^32, which wraps to 0
    // in 32 bits and would then match the empty list. 4294967295 is the largest u32, so the pair
    // of them reaches the pixel limit, while 4294967296 already fails as a number. A width of 0
    // needs 0 bytes, which the empty list does supply, so it takes a rule of its own to refuse it.
    const std::vector<Case> cases{
        {"new",
         {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
         error("new", "rgba", "holds 3 bytes, but the size needs 4")},
        {"new",
         {{"rgba", {1, 2, 3, 256}}, {"width", 1}, {"height", 1}},
         error("new", "rgba", "item 3 is integer `256`, not a byte (a whole number from 0 to 255)")},
        {"new",
         {{"rgba", {1, 2, 3, 1.5}}, {"width", 1}, {"height", 1}},
         error("new", "rgba", "item 3 is floating point `1.5`, not a byte (a whole number from 0 to 255)")},
        {"new",
         {{"rgba", {1, 2, 3, -1}}, {"width", 1}, {"height", 1}},
         error("new", "rgba", "item 3 is integer `-1`, not a byte (a whole number from 0 to 255)")},
        {"new",
         {{"rgba", "AQID"}, {"width", 1}, {"height", 1}},
         error("new", "rgba", "invalid type: string \"AQID\", expected an array of bytes")},
        {"new",
         {{"rgba", Json::array()}, {"width", 0}, {"height", 1}},
         error("new", "width", "0 × 1 pixels: an image is at least 1 pixel wide and high")},
        {"new",
         {{"rgba", Json::array()}, {"width", 4294967295}, {"height", 4294967295}},
         error("new", "height", "4294967295 × 4294967295" + too_large)},
        {"new",
         {{"rgba", Json::array()}, {"width", 65536}, {"height", 65536}},
         error("new", "height", "65536 × 65536" + too_large)},
        {"new",
         {{"rgba", Json::array()}, {"width", 4294967296}, {"height", 1}},
         error("new", "width", "invalid value: integer `4294967296`, expected u32")},
        {"new", {{"width", 1}, {"height", 1}}, error("new", "rgba", "command new missing required key rgba")},
        {"from_bytes",
         {{"bytes", {1, 2, 3}}},
         error("from_bytes", "bytes", "not an image that can be read: Unrecognized image file format")},
        {"from_bytes", Json::object(), error("from_bytes", "bytes", "command from_bytes missing required key bytes")},
        {"rgba", {{"rid", 9}}, error("rgba", "rid", "there is no resource with id 9")},
        {"size", {{"rid", "1"}}, error("size", "rid", "invalid type: string \"1\", expected u32")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        EXPECT_EQ(send(c.command, c.args), c.answer);
    }
    // A refused call must leave nothing behind in the table.
    EXPECT_EQ(table->size(), 0u);
}

TEST_F(ImageFixture, ReadsAnImageFileOnlyWhenCalledAndRefusesWhatIsNoImageFile)
{
    char folder_template[] = "/tmp/hull-image-test-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable array, and the
    // path may be taken from it only afterwards.
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::filesystem::path folder = folder_template;
    const Bytes png = encode(sample, "png");
    // Returns the full path as text, as from_path refuses relative ones. The stream is a
    // temporary, closed before the return, so the file is complete when it is resized or read.
    const auto write = [&](const char* name, const Bytes& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (folder / name).string();
    };
    const std::string picture = write("picture.png", png);
    const std::string text = write("notes.txt", {'h', 'i'});
    const std::string huge = (folder / "huge.png").string();
    // One byte over the limit, 67108865 in all. The file still begins with a valid PNG, so its
    // size is the only ground for refusing it.
    std::filesystem::resize_file(write("huge.png", png), (std::uintmax_t{64} << 20) + 1); // sparse

    const auto error = [](std::string_view why) { return hull::testing::argument_error("from_path", "path", why); };
    EXPECT_EQ(send("from_path", Json{{"path", picture}}), "ok: 1");
    EXPECT_EQ(send("size", Json{{"rid", 1}}), R"(ok: {"height":2,"width":3})");
    EXPECT_EQ(send("from_path", Json{{"path", folder.string()}}),
              error("`" + folder.string() + "` is a folder, not an image file"));
    EXPECT_EQ(send("from_path", Json{{"path", folder.string() + "/none.png"}}),
              error("there is no file at `" + folder.string() + "/none.png`"));
    EXPECT_EQ(send("from_path", Json{{"path", "picture.png"}}), error("`picture.png` is not an absolute path"));
    EXPECT_EQ(send("from_path", Json{{"path", huge}}),
              error("`" + huge + "` holds more than the 67108864 bytes an encoded image may have"));
    // The text file passes the checks on path, kind and size and fails only in the decoder, whose
    // reason is added after the path and a colon.
    EXPECT_EQ(send("from_path", Json{{"path", text}}),
              error("`" + text + "`: not an image that can be read: Unrecognized image file format"));
    // A device can be opened and read like a file, so it takes a check of the file type to refuse
    // it.
    EXPECT_EQ(send("from_path", Json{{"path", "/dev/null"}}), error("`/dev/null` is not a regular file"));
    // A FIFO no one writes to is refused from what was opened, without waiting for a writer.
    const std::string fifo = (folder / "fifo.png").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A plain blocking open for reading waits until some process opens the FIFO for writing, and
    // the test would hang at this call.
    EXPECT_EQ(send("from_path", Json{{"path", fifo}}), error("`" + fifo + "` is not a regular file"));
    std::filesystem::remove_all(folder);
    // Only the picture was stored; none of the refused paths added an entry.
    EXPECT_EQ(table->size(), 1u);
}

} // namespace
