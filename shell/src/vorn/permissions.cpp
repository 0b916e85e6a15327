#include "vorn/permissions.hpp"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {
namespace {

using Names = std::vector<std::string_view>;

// A section's default set, by the commands its `allow-` permissions allow, and the scope-only
// permissions it also lists.
struct DefaultSet {
    std::string_view section; // section key: "core:window" for the shell's own, "opener" for a plugin
    Names commands;
    Names scope_permissions = {};
};

// The tables below are laid out by hand to read like the permission catalogue.
// clang-format off
const std::vector<DefaultSet>& default_sets()
{
    static const std::vector<DefaultSet> sets{
        {"core:app",
         {"version", "name", "hull_version", "identifier", "bundle_type", "register_listener", "remove_listener"}},
        {"core:event", {"listen", "unlisten", "emit", "emit_to"}},
        {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}},
        {"core:menu",
         {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
          "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled",
          "set_accelerator", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked",
          "set_checked", "set_icon"}},
        {"core:path",
         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
        {"core:resources", {"close"}},
        {"core:tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
          "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
        {"core:webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
        {"core:window",
         {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
          "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
          "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title",
          "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position",
          "theme", "is_always_on_top", "internal_toggle_maximize"}},
        {"opener", {"open_url", "reveal_item_in_dir"}, {"allow-default-urls"}},
    };
    return sets;
}

// The key `core` has no permissions of its own, only a default set of the nine sections' sets.
const Names core_default{
    "core:app:default",  "core:event:default",     "core:image:default",
    "core:menu:default", "core:path:default",      "core:resources:default",
    "core:tray:default", "core:webview:default",   "core:window:default",
};

// Permissions that allow no command and only carry scope values for their section.
struct ScopePermission {
    std::string_view id;
    Names allowed_urls;
};

const std::vector<ScopePermission> scope_permissions{
    {"opener:allow-default-urls", {"mailto:*", "tel:*", "http://*", "https://*"}},
};

// The one grant: the window `main`, pages the shell serves itself, these permissions in this order.
const Names grant_windows{"main"};
const Names grant_permissions{
    "core:default",
    "opener:default",
    "core:window:default",
    "core:window:allow-minimize",
    "core:window:allow-toggle-maximize",
    "core:window:allow-internal-toggle-maximize",
    "core:window:allow-close",
    "core:window:allow-start-dragging",
};
// clang-format on

// "core:window" + "start_dragging" -> "plugin:window|start_dragging": the shell's own sections drop
// their "core:" prefix in command names.
std::string command_name(std::string_view section, std::string_view command)
{
    if (section.starts_with("core:"))
        section.remove_prefix(5);
    return "plugin:" + std::string(section) + "|" + std::string(command);
}

// "allow-start-dragging" -> "start_dragging".
std::string command_of(std::string_view allow_permission)
{
    std::string command(allow_permission.substr(std::string_view("allow-").size()));
    for (char& c : command) {
        if (c == '-')
            c = '_';
    }
    return command;
}

class TableBuilder {
public:
    hull::PermissionTable table;

    // Grants `permission` to the grant's windows. A command granted by several permissions gets one
    // entry per grant; the repeated entries are identical.
    void apply(std::string_view permission)
    {
        if (permission == "core:default") {
            for (std::string_view set : core_default)
                apply(set);
            return;
        }
        const auto colon = permission.rfind(':');
        if (colon == std::string_view::npos)
            throw std::logic_error("malformed permission identifier " + std::string(permission));
        const std::string_view section = permission.substr(0, colon);
        const std::string_view name = permission.substr(colon + 1);

        if (name == "default") {
            const DefaultSet& set = default_set(section);
            for (std::string_view command : set.commands)
                allow(command_name(section, command));
            for (std::string_view scope : set.scope_permissions)
                apply(std::string(section) + ":" + std::string(scope));
        } else if (const ScopePermission* scope = scope_permission(permission)) {
            hull::ScopeLists& lists = table.global_scopes[std::string(section)];
            for (std::string_view url : scope->allowed_urls)
                lists.allow.push_back(hull::Json{{"url", url}});
        } else if (name.starts_with("allow-")) {
            allow(command_name(section, command_of(name)));
        } else {
            throw std::logic_error("unknown permission " + std::string(permission));
        }
    }

private:
    static const DefaultSet& default_set(std::string_view section)
    {
        for (const DefaultSet& set : default_sets()) {
            if (set.section == section)
                return set;
        }
        throw std::logic_error("no default set for " + std::string(section));
    }

    static const ScopePermission* scope_permission(std::string_view id)
    {
        for (const ScopePermission& scope : scope_permissions) {
            if (scope.id == id)
                return &scope;
        }
        return nullptr;
    }

    void allow(std::string command)
    {
        hull::GrantEntry entry;
        entry.origin = hull::OriginKind::local;
        entry.windows.assign(grant_windows.begin(), grant_windows.end());
        table.allowed[std::move(command)].push_back(std::move(entry));
    }
};

} // namespace

hull::PermissionTable permission_table()
{
    TableBuilder builder;
    for (std::string_view permission : grant_permissions)
        builder.apply(permission);
    // The application defines no permissions of its own, so `greet` is never looked up.
    builder.table.has_app_permissions = false;
    return std::move(builder.table);
}

} // namespace vorn
