#include "fake_backend.hpp"
#include "hull/desktop/reveal.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

using Paths = std::vector<std::string>;

// What reveal_in_file_manager told its `done`; the fake desktop answers at once.
hull::Status reveal(hull::testing::FakeBackend& backend, const Paths& paths)
{
    std::optional<hull::Status> outcome;
    hull::reveal_in_file_manager(backend, "main", paths, [&](hull::Status status) { outcome = std::move(status); });
    return outcome ? *outcome : hull::Status(hull::Error{"done was never called"});
}

TEST(Reveal, AsksTheFileManagerForEveryFileAsAnAddress)
{
    hull::testing::FakeBackend backend;
    const auto shown = reveal(backend, {"/home/ann/a b.txt", "/tmp/c"});
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(backend.shown_in_file_manager, (std::vector<Paths>{{"file:///home/ann/a%20b.txt", "file:///tmp/c"}}));
    EXPECT_TRUE(backend.opened_folders.empty());
}

// A folder of its own for a test's files, removed with it: notes.txt, a folder "reports" with
// summary.txt, and links to both.
class RevealFallback : public ::testing::Test {
protected:
    void SetUp() override
    {
        root =
            std::filesystem::temp_directory_path() / ("hull-reveal-test-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "reports");
        root = std::filesystem::canonical(root); // as the folder opened will name it
        std::ofstream(root / "notes.txt") << "numbers\n";
        std::ofstream(root / "reports" / "summary.txt") << "numbers\n";
        std::filesystem::create_directory_symlink(root / "reports", root / "reports-link");
        std::filesystem::create_symlink(root / "notes.txt", root / "notes-link");
        backend.has_file_manager = false;
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::string at(const std::string& relative) const { return (root / relative).string(); }
    std::string uri(const std::string& relative) const { return "file://" + at(relative); }

    std::filesystem::path root;
    hull::testing::FakeBackend backend;
};

TEST_F(RevealFallback, OpensTheFolderThatHoldsTheFirstItemAsTheFileSystemHasIt)
{
    // (item, the folder opened): links in the folder's path are resolved; a link as the item is
    // shown where the link is.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"reports/summary.txt", "reports"},
        {"reports", ""},
        {"reports-link/summary.txt", "reports"},
        {"notes-link", ""},
        {"reports//summary.txt", "reports"},
    };
    for (const auto& [item, folder] : cases) {
        backend.opened_folders.clear();
        const auto shown = reveal(backend, {at(item), "/tmp/c"});
        ASSERT_TRUE(shown) << item << ": " << shown.error();
        const std::string expected = folder.empty() ? "file://" + root.string() : uri(folder);
        EXPECT_EQ(backend.opened_folders, Paths{expected}) << item;
        EXPECT_TRUE(backend.opened.empty()) << item;
    }
}

TEST_F(RevealFallback, AnItemThatIsNotThereOpensNothingAndSaysSo)
{
    // A path through a file names nothing, however its text reads: "notes.txt/x" is not held by a
    // folder notes.txt.
    for (const std::string item :
         {"notes.txt/x", "notes.txt/", "notes-link/x", "missing/summary.txt", "reports/gone"}) {
        const auto shown = reveal(backend, {at(item)});
        ASSERT_FALSE(shown) << item;
        EXPECT_EQ(shown.error(), "Failed to reveal " + at(item) + ": no such file or folder");
    }
    EXPECT_TRUE(backend.opened_folders.empty());
    EXPECT_TRUE(backend.opened.empty());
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
        EXPECT_TRUE(backend.opened_folders.empty());
    }
}

TEST(Reveal, NoPathsIsDoneWithoutTheDesktop)
{
    hull::testing::FakeBackend backend;
    backend.has_file_manager = false;
    EXPECT_TRUE(reveal(backend, {}));
    EXPECT_TRUE(backend.shown_in_file_manager.empty());
    EXPECT_TRUE(backend.opened_folders.empty());
}

} // namespace
