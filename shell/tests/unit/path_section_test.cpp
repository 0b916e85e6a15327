/*
 * Runs path commands through call() against a fixture environment whose current directory is
 * /work/dir and whose home folder is /home/u, and compares the answers. An outcome has two layers:
 * handled tells whether the section knows the command, and the answer inside carries ok plus a
 * value, which is the result on success and the error text on failure. The first test walks a
 * table of commands; the second empties the working directory to see which paths still resolve.
 */
#include "folder_environment_fixture.hpp"
#include "hull/sections/path.hpp"
#include "section_call.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using hull::Json;
using hull::testing::call;
using hull::testing::fixture_environment;
using hull::testing::Outcome;

TEST(PathSection, AnswersEachCommandFromItsArguments)
{
    // The second argument is a function that returns the environment, so a test can hand in
    // altered folders without touching the process's own variables. The identifier ends up as the
    // last part of the AppData folder, /home/u/.local/share/org.vorn.vorn.
    hull::PathSection section("org.vorn.vorn", fixture_environment);
    struct Case {
        std::string_view command;
        Json args;
        Json expected;
        // Rows that succeed leave this out; a failing row sets false and puts the exact error text
        // in expected.
        bool ok = true;
    };
    // A null optional argument counts as absent: basename with a null ext keeps b.txt, and Temp
    // with a null path gives the bare /tmp. A directory may be a number or a name, so 10 and
    // AppData lead to the same folder. The path db/../store ends as store, while the trailing
    // slash of notes/ stays. The Audio row lacks the "invalid args" prefix because its arguments
    // are valid and it is the environment that names no such folder.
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
        // These two checks have to stop the test, because answer is an optional that is
        // dereferenced below.
        ASSERT_TRUE(outcome.handled);
        ASSERT_TRUE(outcome.answer.has_value());
        EXPECT_EQ(outcome.answer->ok, c.ok);
        EXPECT_EQ(outcome.answer->value, c.expected);
    }
    // A command the section does not know is left unhandled, which differs from an answer whose ok
    // is false.
    EXPECT_FALSE(call(section, "exists", Json{{"path", "/"}}).handled);
}

TEST(PathSection, ResolvingARelativePathNeedsTheCurrentDirectory)
{
    hull::PathSection section("org.vorn.vorn", [] {
        hull::FolderEnvironment environment = fixture_environment();
        environment.working_directory.clear();
        return environment;
    });
    // The absolute /a makes the empty current directory irrelevant; the lone relative part below
    // has nothing to start from and fails.
    EXPECT_EQ(call(section, "resolve", Json{{"paths", {"/a", "b"}}}).answer->value, "/a/b");
    const Outcome relative = call(section, "resolve", Json{{"paths", {"a"}}});
    EXPECT_FALSE(relative.answer->ok);
    EXPECT_EQ(relative.answer->value, "cannot resolve a relative path: the current directory is not known");
}

} // namespace
