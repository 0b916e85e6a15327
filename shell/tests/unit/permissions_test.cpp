/*
 * Pins down the access table that vorn::permission_table() builds, so that a widened or narrowed
 * grant fails a test. The first three tests read the table's parts directly: the names of the
 * allowed commands, the grant entries under them, and the opener's address scope. The last one
 * goes through hull::resolve_access with a command, two names and a calling origin, which shows
 * what the entries do when a call is judged.
 */
#include "vorn/permissions.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using hull::Json;

// The commands vorn's page script may send from `main`, in the table's order.
const std::vector<std::string> allowed_commands{
    "plugin:app|bundle_type",
    "plugin:app|hull_version",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|toggle_maximize",
};

TEST(PermissionTable, AllowsExactlyTheNinetyFourCommands)
{
    // Counts the expected list itself, so a name lost or added there by mistake is noticed before
    // the table is compared. Allowing another command means changing this number and the list
    // together.
    ASSERT_EQ(allowed_commands.size(), 94u);
    const hull::PermissionTable table = vorn::permission_table();
    std::vector<std::string> names;
    for (const auto& [name, entries] : table.allowed)
        names.push_back(name);
    // Vectors compare element by element, so order counts: a new command must stand in the list
    // where the table yields it, as plugin:menu|remove stands before plugin:menu|remove_at.
    EXPECT_EQ(names, allowed_commands);
    // Nothing is denied and no command has a scope of its own; the one scope expected is in
    // global_scopes, tested further down.
    EXPECT_TRUE(table.denied.empty());
    EXPECT_TRUE(table.command_scopes.empty());
    EXPECT_FALSE(table.has_app_permissions);
}

TEST(PermissionTable, GrantsEachCommandToMainOnLocalPagesOncePerNamingPermission)
{
    const hull::PermissionTable table = vorn::permission_table();
    // Entries are compared with this value as a whole, so one for a remote origin, or one that
    // lists a second name beside main, fails below.
    const hull::GrantEntry main_local{hull::OriginKind::local, "", {"main"}, {}, std::nullopt};
    for (const auto& [name, entries] : table.allowed) {
        SCOPED_TRACE(name);
        // "core:window:default" is named twice (directly and through "core:default"), and
        // internal_toggle_maximize once more by its own permission.
        std::size_t grants = 1;
        // Commands outside the window group, and the four excluded here, have one entry. By this
        // rule plugin:window|title needs 2, plugin:window|internal_toggle_maximize 3 and
        // plugin:window|close 1. Repeated grants stay in the table as separate equal entries, so
        // naming a permission once more changes these counts even though it opens nothing new.
        if (name.starts_with("plugin:window|") && name != "plugin:window|minimize" &&
            name != "plugin:window|toggle_maximize" && name != "plugin:window|close" &&
            name != "plugin:window|start_dragging")
            grants = name == "plugin:window|internal_toggle_maximize" ? 3 : 2;
        EXPECT_EQ(entries.size(), grants);
        for (const hull::GrantEntry& entry : entries)
            EXPECT_EQ(entry, main_local);
    }
}

TEST(PermissionTable, GivesTheOpenerItsDefaultAddresses)
{
    const hull::PermissionTable table = vorn::permission_table();
    // With exactly one entry required here, and at() throwing when its key is not "opener", no
    // other global scope can slip in.
    ASSERT_EQ(table.global_scopes.size(), 1u);
    const hull::ScopeLists& opener = table.global_scopes.at("opener");
    const std::vector<Json> urls{
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    EXPECT_EQ(opener.allow, urls);
    EXPECT_TRUE(opener.deny.empty());
}

} // namespace

TEST(PermissionTable, GrantsTheTitleBarsCommandsToMainAlone)
{
    const hull::PermissionTable table = vorn::permission_table();
    const hull::CallOrigin local = hull::origin_of("hull://localhost/");
    for (std::string_view command : {"plugin:window|minimize",
                                     "plugin:window|toggle_maximize",
                                     "plugin:window|internal_toggle_maximize",
                                     "plugin:window|close",
                                     "plugin:window|start_dragging"}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(hull::resolve_access(table, command, "main", "main", local).has_value());
        EXPECT_FALSE(hull::resolve_access(table, command, "other", "other", local).has_value());
        // A name has to match whole: main-2 begins with main and would be let in by a prefix
        // comparison.
        EXPECT_FALSE(hull::resolve_access(table, command, "main-2", "main-2", local).has_value());
        // Both names are right in this call and the origin alone differs, so the refusal must come
        // from the origin.
        EXPECT_FALSE(
            hull::resolve_access(table, command, "main", "main", hull::origin_of("https://example.org/")).has_value());
    }
}
