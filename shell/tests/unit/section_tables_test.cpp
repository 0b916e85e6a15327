// The permission table and the sections' own tables of commands name the same commands: what vorn
// grants, a section answers with exactly one row, and no row answers what nothing grants.

#include "fake_backend.hpp"
#include "hull/bridge/call_gate.hpp"
#include "hull/sections/opener.hpp"
#include "hull/sections/sections.hpp"
#include "vorn/config.hpp"
#include "vorn/permissions.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(SectionTables, HoldOneRowForEachGrantedCommandAndNoRowWithoutAGrant)
{
    hull::testing::FakeBackend backend;
    std::vector<hull::SectionPtr> application;
    application.push_back(hull::make_opener_section({.intercept_links = true}));
    const hull::Config config = vorn::configuration();
    const std::vector<hull::SectionPtr> sections =
        hull::with_shell_sections(std::move(application), config, vorn::package_info(), backend).all;
    const hull::PermissionTable table = vorn::permission_table();

    // "plugin:<section>|<row>" for every row of every registered section, with how often it occurs.
    std::map<std::string, int, std::less<>> rows;
    std::vector<std::string_view> section_names;
    for (const hull::SectionPtr& section : sections) {
        section_names.push_back(section->name());
        for (const hull::Command& row : section->commands())
            ++rows["plugin:" + std::string(section->name()) + "|" + std::string(row.name)];
    }

    for (const auto& [command, count] : rows) {
        SCOPED_TRACE(command);
        EXPECT_EQ(count, 1) << "a command has one row";
        // The channel's fetch is the one command the gate lets through without a grant.
        if (command != hull::channel_fetch_command) {
            EXPECT_TRUE(table.allowed.contains(command)) << "a row answers only what is granted";
        }
    }
    std::size_t granted_to_registered = 0;
    for (const auto& [command, grants] : table.allowed) {
        const auto name = hull::split_plugin_command(command);
        ASSERT_TRUE(name) << command;
        if (std::ranges::find(section_names, name->section) == section_names.end())
            continue; // a section this platform does not have (tray): the gate answers "not found"
        ++granted_to_registered;
        EXPECT_TRUE(rows.contains(command)) << command << " is granted but no row answers it";
    }
    // Everything but the tray's eleven commands reaches a section.
    EXPECT_EQ(granted_to_registered, table.allowed.size() - 11);
}

} // namespace
