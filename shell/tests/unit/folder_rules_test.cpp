/*
 * Checks how a folder kind becomes a path or an error text, first from environments built by hand
 * and then from one read from the running process. The first two tests pass a FolderEnvironment
 * straight to resolve_folder, so the machine's own variables do not enter into them. The last test
 * changes real variables through ScopedEnvironment, writes a user-dirs.dirs file, calls
 * from_process and resolves folders from the result. The variables and the file must be in place
 * before that call.
 */
#include "folder_environment_fixture.hpp"
#include "hull/desktop/folder_environment.hpp"
#include "hull/desktop/folder_rules.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using hull::testing::fixture_environment;

TEST(ResolveFolder, FollowsTheXdgRulesAndTheUserDirectoryList)
{
    using Kind = hull::FolderKind;
    struct Case {
        Kind kind;
        std::string expected; // a folder, or the error text
        bool ok = true;
    };
    // The fixture's odd entries decide several rows: "/cfg/" loses its slash, the relative cache
    // path gives way to /home/u/.cache, and the later of two picture lines wins (Fotos, not
    // Bilder). "$HOMEWARD" does not count as $HOME, nor XDG_DOCUMENTS_DIR_OLD as the documents
    // entry, so both kinds end in an error.
    const std::vector<Case> cases{
        {Kind::home, "/home/u"},
        {Kind::config, "/cfg"},
        {Kind::data, "/home/u/.local/share"},
        {Kind::local_data, "/home/u/.local/share"},
        {Kind::cache, "/home/u/.cache"},
        {Kind::state, "/home/u/.local/state"},
        {Kind::runtime, "/run/user/1000"},
        {Kind::temp, "/tmp"},
        {Kind::app_config, "/cfg/org.vorn.vorn"},
        {Kind::app_data, "/home/u/.local/share/org.vorn.vorn"},
        {Kind::app_local_data, "/home/u/.local/share/org.vorn.vorn"},
        {Kind::app_cache, "/home/u/.cache/org.vorn.vorn"},
        {Kind::app_log, "/home/u/.local/state/org.vorn.vorn/logs"},
        {Kind::desktop, "/home/u/Schreibtisch"},
        {Kind::download, "/data/downloads"},
        {Kind::picture, "/home/u/Fotos"},
        {Kind::video, "/home/u/My \"Films\""},
        {Kind::public_share, "/home/u"},
        {Kind::font, "/home/u/.local/share/fonts"},
        {Kind::executable, "/home/u/.local/bin"},
        {Kind::audio, "the user's music folder is not set: user-dirs.dirs names no XDG_MUSIC_DIR", false},
        {Kind::template_files,
         "the user's templates folder is not set: user-dirs.dirs names no XDG_TEMPLATES_DIR",
         false},
        {Kind::document, "the user's documents folder is not set: user-dirs.dirs names no XDG_DOCUMENTS_DIR", false},
        {Kind::resource, "this application has no resource folder: its files are built into the executable", false},
    };
    const hull::FolderEnvironment environment = fixture_environment();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const auto folder = hull::resolve_folder(c.kind, "org.vorn.vorn", environment);
        ASSERT_EQ(folder.ok(), c.ok);
        EXPECT_EQ(folder ? folder.value() : folder.error(), c.expected);
    }
}

TEST(ResolveFolder, WithoutAHomeOnlyAbsoluteVariablesAndTheTemporaryFolderAnswer)
{
    using Kind = hull::FolderKind;
    // The home and the user-directory list stay empty, so a kind that needs either has nothing to
    // fall back on.
    hull::FolderEnvironment environment;
    environment.variables = {{"XDG_DATA_HOME", "/d"}, {"TMPDIR", "/var/tmp/"}};
    const std::string no_home =
        "the home folder is not known: HOME is not set and the password database has no entry for this user";
    // Desktop reports the missing home rather than a missing list entry, while runtime names its
    // own variable because no home folder could stand in for it.
    const std::vector<std::pair<Kind, std::string>> cases{
        {Kind::app_data, "/d/org.vorn.vorn"},
        {Kind::temp, "/var/tmp"},
        {Kind::home, no_home},
        {Kind::app_config, no_home},
        {Kind::desktop, no_home},
        {Kind::executable, no_home},
        {Kind::runtime, "the runtime folder is not known: XDG_RUNTIME_DIR is not set to an absolute path"},
    };
    for (const auto& [kind, expected] : cases) {
        SCOPED_TRACE(int(kind));
        const auto folder = hull::resolve_folder(kind, "org.vorn.vorn", environment);
        EXPECT_EQ(folder ? folder.value() : folder.error(), expected);
    }
}

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
public:
    void set(const char* name, const std::string& value)
    {
        // The old value is copied into a string before setenv runs, since the pointer from getenv
        // may not outlive a change to the variable.
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    void unset(const char* name)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // Newest first, so a name changed twice ends at its original value: with HOME at /a,
        // setting /b and then /c saves /a and /b, and undoing writes /b, then /a.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // An empty optional means the variable was not set, which is restored by unsetting it and not
    // by storing an empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(FolderEnvironment, IsReadFromTheProcess)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("hull-path-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "config");
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // from_process looks for it.
    std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";

    ScopedEnvironment environment;
    environment.set("HOME", (root / "home").string());
    environment.set("XDG_CONFIG_HOME", (root / "config").string());
    environment.set("XDG_DATA_HOME", "not/absolute");
    environment.unset("XDG_CACHE_HOME");
    const hull::FolderEnvironment read = hull::FolderEnvironment::from_process();
    // The folder can go before the checks because they use only what was read into the
    // environment; its "home" subfolder was never created.
    std::filesystem::remove_all(root);

    EXPECT_EQ(read.home, (root / "home").string());
    EXPECT_EQ(read.working_directory, std::filesystem::current_path().string());
    EXPECT_EQ(read.user_dirs, "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    EXPECT_FALSE(read.variables.contains("XDG_CACHE_HOME"));
    EXPECT_EQ(hull::resolve_folder(hull::FolderKind::audio, "x", read).value(), (root / "home" / "Musik").string());
    // XDG_DATA_HOME was set to a relative path, so the answer comes from the home folder instead.
    EXPECT_EQ(hull::resolve_folder(hull::FolderKind::app_data, "x", read).value(),
              (root / "home" / ".local/share/x").string());
}

} // namespace
