// Calls answered later: what happens to an answer whose page went away while its work ran (a reload
// during a decode), how waiting calls count against their page, on the fake desktop with real decoding.

#include "fake_backend.hpp"
#include "hull/gtk/image_decode.hpp"
#include "hull/sections/page_limits.hpp"
#include "hull/sections/resources.hpp"
#include "hull/sections/sections.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace {

using hull::Json;
using hull::testing::FakeBackend;

// `image` encoded as PNG by GdkPixbuf.
hull::Bytes png(std::uint32_t width, std::uint32_t height)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width), static_cast<int>(height));
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    hull::Bytes bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// The shell's sections on a fake desktop that holds background work until the test finishes it.
struct HeldWork : ::testing::Test {
    FakeBackend backend;
    hull::Sections sections{hull::with_shell_sections({}, hull::Config{.identifier = "org.vorn.vorn"}, {}, backend)};
    std::vector<std::string> answers;

    HeldWork()
    {
        backend.windows["main"] = {};
        backend.hold_background = true;
        backend.decoder = hull::gtk::decode_image_with_pixbuf;
        EXPECT_TRUE(sections.start(backend, Json()));
    }

    void send(std::string_view command, Json args)
    {
        hull::Responder responder([this](hull::Answer answer) {
            answers.push_back((answer.ok ? "ok: " : "error: ") +
                              (answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump()));
        });
        const auto name = hull::split_plugin_command(command);
        ASSERT_TRUE(sections.route(*name, {std::string(command), std::move(args), {"main", "main", ""}}, responder));
    }
};

TEST_F(HeldWork, ADecodeAnswersOnlyWhenDoneAndArgumentErrorsAtOnce)
{
    send("plugin:image|from_bytes", Json{{"bytes", png(4, 3)}});
    send("plugin:image|from_path", Json{{"path", "relative.png"}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"icon", png(2, 2)}}}});
    EXPECT_EQ(answers,
              std::vector<std::string>{
                  "error: invalid args `path` for command `from_path`: `relative.png` is not an absolute path"});
    ASSERT_EQ(backend.background.size(), 2u);
    // The icon's decode ends first: two calls may settle out of order.
    ASSERT_TRUE(backend.finish_background(1));
    ASSERT_TRUE(backend.finish_background(0));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1], R"(ok: [1,"icon"])");
    EXPECT_EQ(answers[2], "ok: 2");
    answers.clear();
    send("plugin:image|size", Json{{"rid", 2}});
    EXPECT_EQ(answers, std::vector<std::string>{R"(ok: {"height":3,"width":4})"});
}

TEST_F(HeldWork, AReloadDuringADecodeDropsTheAnswerAndKeepsNothing)
{
    send("plugin:image|from_bytes", Json{{"bytes", png(64, 64)}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"icon", png(2, 2)}}}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"text", "kept until the reload"}}}});
    ASSERT_EQ(answers, std::vector<std::string>{R"(ok: [1,"icon"])"});
    send("plugin:menu|set_icon", Json{{"rid", 1}, {"icon", png(8, 8)}});
    ASSERT_EQ(backend.background.size(), 3u);

    // Every decode starts, the page reloads (its resources go with it), then every decode ends.
    for (std::size_t job = 0; job < backend.background.size(); ++job)
        ASSERT_TRUE(backend.start_background(job));
    sections.release_webview("main");
    ASSERT_EQ(backend.background.size(), 3u) << "work under way is not dropped";
    while (backend.finish_background())
        ;
    EXPECT_EQ(answers, std::vector<std::string>{R"(ok: [1,"icon"])"}) << "no answer reaches the page that left";

    // The new page starts from nothing: no image, no menu node was kept for the old one.
    answers.clear();
    send("plugin:image|size", Json{{"rid", 2}});
    send("plugin:resources|close", Json{{"rid", 3}});
    EXPECT_EQ(
        answers,
        (std::vector<std::string>{"error: invalid args `rid` for command `size`: there is no resource with id 2",
                                  "error: invalid args `rid` for command `close`: there is no resource with id 3"}));
    // Its own calls are answered as usual.
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    ASSERT_TRUE(backend.finish_background());
    EXPECT_EQ(answers.back(), "ok: 2");
}

TEST_F(HeldWork, TheLastSetIconCallWinsWhicheverDecodeEndsFirst)
{
    send("plugin:menu|new", Json{{"kind", "icon"}});
    send("plugin:menu|set_icon", Json{{"rid", 1}, {"icon", png(5, 5)}});
    send("plugin:menu|set_icon", Json{{"rid", 1}, {"icon", png(7, 7)}});
    ASSERT_EQ(backend.background.size(), 2u);
    ASSERT_TRUE(backend.finish_background(1)); // the later call's icon first
    ASSERT_TRUE(backend.finish_background(0));
    EXPECT_EQ(answers, (std::vector<std::string>{R"(ok: [1,"icon"])", "ok: null", "ok: null"}));
    ASSERT_FALSE(backend.changed.empty());
    const hull::MenuNode& item = *backend.changed.back();
    ASSERT_TRUE(item.icon.image);
    EXPECT_EQ(item.icon.image->width, 7u);

    // A theme name set while bytes decode stays too.
    send("plugin:menu|set_icon", Json{{"rid", 1}, {"icon", png(3, 3)}});
    send("plugin:menu|set_icon", Json{{"rid", 1}, {"icon", "document-save"}});
    ASSERT_TRUE(backend.finish_background());
    EXPECT_EQ(item.icon.theme_name, "document-save");
    EXPECT_FALSE(item.icon.image);
}

TEST_F(HeldWork, WaitingCallsCountAgainstTheirPageUpToTheLimit)
{
    // Calls that wait for a file or a decode count from the call to its answer; one more is refused at
    // once, whatever the command.
    for (std::size_t call = 0; call < hull::max_page_waiting_calls; ++call)
        send("plugin:image|from_path", Json{{"path", "/nothing/here.png"}});
    ASSERT_TRUE(answers.empty());
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"icon", png(1, 1)}}}});
    const std::string refused = "error: the page has " + std::to_string(hull::max_page_waiting_calls) +
                                " calls waiting for their answers already, the most one page may have waiting; wait "
                                "for some to be answered";
    EXPECT_EQ(answers, (std::vector<std::string>{refused, refused}));
    EXPECT_EQ(backend.background.size(), hull::max_page_waiting_calls);

    // An answer makes room for one more.
    ASSERT_TRUE(backend.finish_background());
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[3], refused);

    // The page goes: its jobs that had not started go with it, and the next page starts from nothing.
    ASSERT_TRUE(backend.start_background(0));
    sections.release_webview("main");
    EXPECT_EQ(backend.background.size(), 1u) << "the one job under way stays";
    answers.clear();
    send("plugin:image|from_bytes", Json{{"bytes", png(2, 2)}});
    EXPECT_TRUE(answers.empty());
    while (backend.finish_background()) {
    }
    EXPECT_EQ(answers, std::vector<std::string>{"ok: 1"});
}

TEST_F(HeldWork, EncodedBytesCountWhileTheyWaitAndGoBackOnceAnswered)
{
    // Two of the largest encoded images fill what a page may have waiting; a byte more is refused,
    // for an image or for an icon alike, before anything of it is kept.
    const hull::Bytes largest(hull::max_encoded_image_bytes, 0);
    for (int call = 0; call < 2; ++call) {
        hull::Responder responder([this](hull::Answer answer) { answers.push_back(answer.value.dump()); });
        ASSERT_TRUE(sections.route(*hull::split_plugin_command("plugin:image|from_bytes"),
                                   {"plugin:image|from_bytes", largest, {"main", "main", ""}},
                                   responder));
    }
    ASSERT_TRUE(answers.empty());
    const std::string waiting = std::to_string(hull::max_page_waiting_bytes);
    send("plugin:image|from_bytes", Json{{"bytes", {1}}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"icon", {1, 2}}}}});
    EXPECT_EQ(answers,
              (std::vector<std::string>{
                  "error: invalid args `bytes` for command `from_bytes`: the page's calls that wait for their answers "
                  "hold " +
                      waiting +
                      " bytes already; 1 more would pass the 128 MiB one page may have waiting; wait for "
                      "some to be answered",
                  "error: invalid args `options` for command `new`: the page's calls that wait for their answers "
                  "hold " +
                      waiting +
                      " bytes already; 2 more would pass the 128 MiB one page may have waiting; wait for "
                      "some to be answered"}));
    EXPECT_EQ(backend.background.size(), 2u);

    // An answer, even an error, gives its bytes back.
    ASSERT_TRUE(backend.finish_background());
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    EXPECT_EQ(backend.background.size(), 2u);
}

TEST_F(HeldWork, WorkThatThrowsAnswersItsCallWithAnError)
{
    backend.decoder = [](std::span<const std::uint8_t>) -> hull::Result<hull::RgbaImage> { throw std::bad_alloc(); };
    send("plugin:image|from_bytes", Json{{"bytes", png(1, 1)}});
    send("plugin:menu|new", Json{{"kind", "icon"}, {"options", {{"icon", png(1, 1)}}}});
    while (backend.finish_background()) {
    }
    EXPECT_EQ(
        answers,
        (std::vector<std::string>{"error: command `from_bytes` could not finish: there was not enough memory for it",
                                  "error: command `new` could not finish: there was not enough memory for it"}));
    // What the failed calls counted went back: the page may have as many calls waiting as ever.
    answers.clear();
    for (std::size_t call = 0; call < hull::max_page_waiting_calls; ++call)
        send("plugin:image|from_path", Json{{"path", "/nothing/here.png"}});
    EXPECT_TRUE(answers.empty());
}

} // namespace
