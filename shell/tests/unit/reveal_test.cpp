#include "fake_backend.hpp"
#include "hull/desktop/reveal.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace {

using Paths = std::vector<std::string>;

// What reveal_in_file_manager told its `done`; the fake desktop answers at once.
hull::Status reveal(hull::testing::FakeBackend& backend, const Paths& paths)
{
    std::optional<hull::Status> outcome;
    hull::reveal_in_file_manager(backend, paths, [&](hull::Status status) { outcome = std::move(status); });
    return outcome ? *outcome : hull::Status(hull::Error{"done was never called"});
}

TEST(Reveal, AsksTheFileManagerForEveryFileAsAnAddress)
{
    hull::testing::FakeBackend backend;
    const auto shown = reveal(backend, {"/home/ann/a b.txt", "/tmp/c"});
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(backend.shown_in_file_manager, (std::vector<Paths>{{"file:///home/ann/a%20b.txt", "file:///tmp/c"}}));
    EXPECT_TRUE(backend.opened.empty());
}

TEST(Reveal, WithoutAFileManagerOpensTheFolderOfTheFirstFile)
{
    hull::testing::FakeBackend backend;
    backend.has_file_manager = false;
    const auto shown = reveal(backend, {"/home/ann/reports/summary.txt", "/tmp/c"});
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(backend.opened, Paths{"file:///home/ann/reports"});
}

TEST(Reveal, ARelativePathFailsBeforeAnythingIsShown)
{
    for (bool has_file_manager : {true, false}) {
        hull::testing::FakeBackend backend;
        backend.has_file_manager = has_file_manager;
        const auto shown = reveal(backend, {"/tmp/a", "reports/b.txt"});
        ASSERT_FALSE(shown);
        EXPECT_EQ(shown.error(), "Failed to reveal reports/b.txt: not an absolute path");
        EXPECT_TRUE(backend.shown_in_file_manager.empty());
        EXPECT_TRUE(backend.opened.empty());
    }
}

TEST(Reveal, NoPathsIsDoneWithoutTheDesktop)
{
    hull::testing::FakeBackend backend;
    backend.has_file_manager = false;
    EXPECT_TRUE(reveal(backend, {}));
    EXPECT_TRUE(backend.shown_in_file_manager.empty());
    EXPECT_TRUE(backend.opened.empty());
}

} // namespace
