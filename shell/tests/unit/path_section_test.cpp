#include "hull/base/paths.hpp"
#include "hull/sections/path.hpp"
#include "section_call.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using hull::Json;
namespace paths = hull::paths;

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(Paths, Normalize)
{
    const std::vector<TextCase> cases{
        {"", "."},
        {".", "."},
        {"./", "./"},
        {"/", "/"},
        {"//", "/"},
        {"a/b/../c", "a/c"},
        {"/a/./b//c/", "/a/b/c/"},
        {"/../a", "/a"},
        {"a/..", "."},
        {"a/../", "./"},
        {"a/../..", ".."},
        {"../a/../../b", "../../b"},
        {"..a/.b/...", "..a/.b/..."}, // dots that are part of a name stay
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(paths::normalize(c.input), c.expected);
    }
}

TEST(Paths, JoinAndResolve)
{
    struct Case {
        std::vector<std::string> parts;
        std::string joined;
        std::string resolved; // from the working directory /work/dir
    };
    const std::vector<Case> cases{
        {{}, ".", "/work/dir"},
        {{"", ""}, ".", "/work/dir"},
        {{"a", "b"}, "a/b", "/work/dir/a/b"},
        {{"a/", "b/"}, "a/b/", "/work/dir/a/b"},
        {{"a", "/b"}, "a/b", "/b"},
        {{"/a", "../b"}, "/b", "/b"},
        {{"/x", "y", "/z", "w"}, "/x/y/z/w", "/z/w"},
        {{"..", "..", "..", ".."}, "../../../..", "/"},
        {{"/"}, "/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Json(c.parts).dump());
        EXPECT_EQ(paths::join(c.parts), c.joined);
        EXPECT_EQ(paths::resolve(c.parts, "/work/dir"), c.resolved);
    }
}

TEST(Paths, TakeTheLastSegmentApart)
{
    struct Case {
        std::string path;
        std::string dirname, basename, extname;
    };
    const std::vector<Case> cases{
        {"", ".", "", ""},
        {"/", "/", "", ""},
        {"a", ".", "a", ""},
        {"/a", "/", "a", ""},
        {"//a", "/", "a", ""},
        {"a//b", "a", "b", ""},
        {"a/b/c.txt", "a/b", "c.txt", ".txt"},
        {"/a/b.tar.gz/", "/a", "b.tar.gz", ".gz"},
        {"dir.d/file", "dir.d", "file", ""},
        {"notes.", ".", "notes.", "."},
        {".bashrc", ".", ".bashrc", ""},
        {".config.json", ".", ".config.json", ".json"},
        {"..", ".", "..", ""},
        {"...", ".", "...", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(paths::dirname(c.path), c.dirname);
        EXPECT_EQ(paths::basename(c.path), c.basename);
        EXPECT_EQ(paths::extname(c.path), c.extname);
    }
}

TEST(Paths, BasenameTakesOffAGivenExtensionOnlyWhenSomethingIsLeft)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"/a/b.txt", ".txt", "b"},
        {"/a/b.txt/", ".txt", "b"},
        {"/a/b.txt", "txt", "b."},
        {"/a/b.txt", ".md", "b.txt"},
        {"/a/.txt", ".txt", ".txt"},
    };
    for (const auto& [path, ext, expected] : cases) {
        SCOPED_TRACE(path + " " + ext);
        EXPECT_EQ(paths::basename(path, ext), expected);
    }
}

// A user with a configuration folder of their own, a cache variable that is not absolute (and so
// ignored) and a user-directory list in several of the forms the file may hold.
hull::PathEnvironment fixture_environment()
{
    hull::PathEnvironment environment;
    environment.home = "/home/u";
    environment.variables = {
        {"XDG_CONFIG_HOME", "/cfg/"},
        {"XDG_CACHE_HOME", "relative/cache"},
        {"XDG_RUNTIME_DIR", "/run/user/1000"},
    };
    environment.user_dirs = "# written by xdg-user-dirs-update\n"
                            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                            "  XDG_DOWNLOAD_DIR=\"/data/downloads/\"\n"
                            "XDG_MUSIC_DIR=\"relative\"\n"
                            "XDG_VIDEOS_DIR=\"$HOME/My \\\"Films\\\"\"\n"
                            "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                            "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n"
                            "XDG_TEMPLATES_DIR=\"$HOMEWARD\"\n"
                            "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n"
                            "XDG_DOCUMENTS_DIR_OLD=\"$HOME/Old\"\n";
    environment.working_directory = "/work/dir";
    return environment;
}

TEST(BaseDirectory, FollowsTheXdgRulesAndTheUserDirectoryList)
{
    using Kind = hull::BaseDirectory;
    struct Case {
        Kind kind;
        std::string expected; // a folder, or the error text
        bool ok = true;
    };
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
    const hull::PathEnvironment environment = fixture_environment();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const auto folder = hull::base_directory(c.kind, "org.vorn.vorn", environment);
        ASSERT_EQ(folder.ok(), c.ok);
        EXPECT_EQ(folder ? folder.value() : folder.error(), c.expected);
    }
}

TEST(BaseDirectory, WithoutAHomeOnlyAbsoluteVariablesAndTheTemporaryFolderAnswer)
{
    using Kind = hull::BaseDirectory;
    hull::PathEnvironment environment;
    environment.variables = {{"XDG_DATA_HOME", "/d"}, {"TMPDIR", "/var/tmp/"}};
    const std::string no_home =
        "the home folder is not known: HOME is not set and the password database has no entry for this user";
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
        const auto folder = hull::base_directory(kind, "org.vorn.vorn", environment);
        EXPECT_EQ(folder ? folder.value() : folder.error(), expected);
    }
}

using hull::testing::call;
using hull::testing::Outcome;

TEST(PathSection, AnswersEachCommandFromItsArguments)
{
    hull::PathSection section("org.vorn.vorn", fixture_environment);
    struct Case {
        std::string_view command;
        Json args;
        Json expected;
        bool ok = true;
    };
    const std::vector<Case> cases{
        {"normalize", {{"path", "/a//b/../c"}}, "/a/c"},
        {"dirname", {{"path", "/a/b"}}, "/a"},
        {"extname", {{"path", "a.txt"}}, ".txt"},
        {"basename", {{"path", "/a/b.txt"}}, "b.txt"},
        {"basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, "b"},
        {"basename", {{"path", "/a/b.txt"}, {"ext", nullptr}}, "b.txt"},
        {"is_absolute", {{"path", "/a"}}, true},
        {"is_absolute", {{"path", "a"}}, false},
        {"join", {{"paths", {"a", "..", "b"}}}, "b"},
        {"resolve", {{"paths", {"a", "b"}}}, "/work/dir/a/b"},
        {"resolve_directory", {{"directory", 10}}, "/home/u/.local/share/org.vorn.vorn"},
        {"resolve_directory",
         {{"directory", "AppData"}, {"path", "db/../store"}},
         "/home/u/.local/share/org.vorn.vorn/store"},
        {"resolve_directory", {{"directory", "Temp"}, {"path", nullptr}}, "/tmp"},
        {"resolve_directory", {{"directory", 1}, {"path", "notes/"}}, "/home/u/notes/"},
        // Argument errors.
        {"normalize",
         Json::object(),
         "invalid args `path` for command `normalize`: command normalize missing required "
         "key path",
         false},
        {"dirname",
         {{"path", 5}},
         "invalid args `path` for command `dirname`: invalid type: integer `5`, expected a "
         "string",
         false},
        {"join",
         {{"paths", "a/b"}},
         "invalid args `paths` for command `join`: invalid type: string \"a/b\", expected "
         "a sequence",
         false},
        {"resolve",
         {{"paths", {"a", 1}}},
         "invalid args `paths` for command `resolve`: invalid type: integer `1`, "
         "expected a string",
         false},
        {"resolve_directory",
         Json::object(),
         "invalid args `directory` for command `resolve_directory`: command "
         "resolve_directory missing required key directory",
         false},
        {"resolve_directory",
         {{"directory", 0}},
         "invalid args `directory` for command `resolve_directory`: unknown "
         "directory kind integer `0`, expected a number from 1 to 24 or a "
         "name such as \"AppData\"",
         false},
        {"resolve_directory",
         {{"directory", "appData"}},
         "invalid args `directory` for command `resolve_directory`: "
         "unknown directory kind string \"appData\", expected a "
         "number from 1 to 24 or a name such as \"AppData\"",
         false},
        {"resolve_directory",
         {{"directory", 10}, {"path", "/etc"}},
         "invalid args `path` for command "
         "`resolve_directory`: the path \"/etc\" must be "
         "relative to the directory",
         false},
        {"resolve_directory",
         {{"directory", "Audio"}},
         "the user's music folder is not set: user-dirs.dirs names no "
         "XDG_MUSIC_DIR",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        const Outcome outcome = call(section, c.command, c.args);
        ASSERT_TRUE(outcome.handled);
        ASSERT_TRUE(outcome.answer.has_value());
        EXPECT_EQ(outcome.answer->ok, c.ok);
        EXPECT_EQ(outcome.answer->value, c.expected);
    }
    EXPECT_FALSE(call(section, "exists", Json{{"path", "/"}}).handled);
}

TEST(PathSection, ResolvingARelativePathNeedsTheCurrentDirectory)
{
    hull::PathSection section("org.vorn.vorn", [] {
        hull::PathEnvironment environment = fixture_environment();
        environment.working_directory.clear();
        return environment;
    });
    EXPECT_EQ(call(section, "resolve", Json{{"paths", {"/a", "b"}}}).answer->value, "/a/b");
    const Outcome relative = call(section, "resolve", Json{{"paths", {"a"}}});
    EXPECT_FALSE(relative.answer->ok);
    EXPECT_EQ(relative.answer->value, "cannot resolve a relative path: the current directory is not known");
}

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
public:
    void set(const char* name, const std::string& value)
    {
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
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(PathEnvironment, IsReadFromTheProcess)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("hull-path-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "config");
    std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";

    ScopedEnvironment environment;
    environment.set("HOME", (root / "home").string());
    environment.set("XDG_CONFIG_HOME", (root / "config").string());
    environment.set("XDG_DATA_HOME", "not/absolute");
    environment.unset("XDG_CACHE_HOME");
    const hull::PathEnvironment read = hull::PathEnvironment::from_process();
    std::filesystem::remove_all(root);

    EXPECT_EQ(read.home, (root / "home").string());
    EXPECT_EQ(read.working_directory, std::filesystem::current_path().string());
    EXPECT_EQ(read.user_dirs, "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    EXPECT_FALSE(read.variables.contains("XDG_CACHE_HOME"));
    EXPECT_EQ(hull::base_directory(hull::BaseDirectory::audio, "x", read).value(), (root / "home" / "Musik").string());
    EXPECT_EQ(hull::base_directory(hull::BaseDirectory::app_data, "x", read).value(),
              (root / "home" / ".local/share/x").string());
}

} // namespace
