// docs/commands.md names every command the permission table allows the window `main`, one level-3
// heading each. These tests keep the page and the table from drifting apart: a command added to the
// table without a description, or a description left behind when a command goes, fails here.

#include "hull/bridge/acl.hpp"
#include "vorn/permissions.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string page_path = std::string(VORN_DOCS_DIR) + "/commands.md";

std::string read_page()
{
    std::ifstream file(page_path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Headings {
    std::set<std::string> commands;
    std::vector<std::string> malformed; // level-3 headings that are not one name in backticks
    std::vector<std::string> repeated;
};

// Every "### `name`" line is one command. A level-3 heading of any other shape is reported rather
// than skipped, so that a heading typed slightly wrong cannot drop a command from the check.
Headings read_headings(const std::string& page)
{
    Headings headings;
    std::istringstream lines(page);
    bool in_code = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("```"))
            in_code = !in_code;
        if (in_code || !line.starts_with("### "))
            continue;
        const std::string title = line.substr(4);
        const bool one_name =
            title.size() > 2 && title.front() == '`' && title.back() == '`' && title.find('`', 1) == title.size() - 1;
        if (!one_name) {
            headings.malformed.push_back(line);
            continue;
        }
        if (!headings.commands.insert(title.substr(1, title.size() - 2)).second)
            headings.repeated.push_back(line);
    }
    return headings;
}

// The commands page script in `main` may send from a page the shell serves itself.
std::set<std::string> commands_allowed_for_main()
{
    const hull::PermissionTable table = vorn::permission_table();
    const hull::CallOrigin local = hull::origin_of("hull://localhost/");
    std::set<std::string> allowed;
    for (const auto& [command, entries] : table.allowed) {
        if (hull::resolve_access(table, command, "main", "main", local))
            allowed.insert(command);
    }
    return allowed;
}

std::vector<std::string> missing_from(const std::set<std::string>& from, const std::set<std::string>& names)
{
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        if (!from.contains(name))
            missing.push_back(name);
    }
    return missing;
}

TEST(CommandsReference, NamesExactlyTheCommandsTheTableAllowsMain)
{
    const std::string page = read_page();
    ASSERT_FALSE(page.empty()) << "cannot read " << page_path;
    const Headings headings = read_headings(page);
    EXPECT_EQ(headings.malformed, std::vector<std::string>{}) << "level-3 headings are kept for command names";
    EXPECT_EQ(headings.repeated, std::vector<std::string>{});

    const std::set<std::string> allowed = commands_allowed_for_main();
    EXPECT_EQ(allowed.size(), 94u);
    EXPECT_EQ(missing_from(headings.commands, allowed), std::vector<std::string>{})
        << "permitted commands that " << page_path << " does not describe";
    EXPECT_EQ(missing_from(allowed, headings.commands), std::vector<std::string>{})
        << "commands " << page_path << " describes that the table does not allow `main`";
}

TEST(CommandsReference, HeadingReaderCatchesWhatWouldHideADrift)
{
    const Headings headings = read_headings("## window\n"
                                            "### `plugin:window|title`\n"
                                            "### plugin:window|minimize\n"
                                            "### `plugin:window|title`\n"
                                            "```\n### `plugin:window|close`\n```\n"
                                            "#### `plugin:window|theme`\n");
    EXPECT_EQ(headings.commands, std::set<std::string>{"plugin:window|title"});
    EXPECT_EQ(headings.malformed, std::vector<std::string>{"### plugin:window|minimize"});
    EXPECT_EQ(headings.repeated, std::vector<std::string>{"### `plugin:window|title`"});
}

} // namespace
