#include "fake_backend.hpp"
#include "hull/reveal.hpp"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

TEST(Reveal, AsksTheFileManagerForEveryFileAsAnAddress)
{
    hull::testing::FakeBackend backend;
    const auto shown = hull::reveal_in_file_manager(backend, {"/home/ann/a b.txt", "/tmp/c"});
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(backend.shown_in_file_manager, (std::vector<Paths>{{"file:///home/ann/a%20b.txt", "file:///tmp/c"}}));
    EXPECT_TRUE(backend.opened.empty());
}

TEST(Reveal, WithoutAFileManagerOpensTheFolderOfTheFirstFile)
{
    hull::testing::FakeBackend backend;
    backend.has_file_manager = false;
    const auto shown = hull::reveal_in_file_manager(backend, {"/home/ann/reports/summary.txt", "/tmp/c"});
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(backend.opened, Paths{"file:///home/ann/reports"});
}

TEST(Reveal, ARelativePathFailsBeforeAnythingIsShown)
{
    for (bool has_file_manager : {true, false}) {
        hull::testing::FakeBackend backend;
        backend.has_file_manager = has_file_manager;
        const auto shown = hull::reveal_in_file_manager(backend, {"/tmp/a", "reports/b.txt"});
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
    EXPECT_TRUE(hull::reveal_in_file_manager(backend, {}));
    EXPECT_TRUE(backend.shown_in_file_manager.empty());
    EXPECT_TRUE(backend.opened.empty());
}

} // namespace
