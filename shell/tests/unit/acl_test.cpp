/*
 * Checks the access decision for a page's call in three steps: sorting the page's address into
 * local or remote, finding the grants that fit a command, window, web view and origin, and joining
 * the scopes behind such grants. The second test passes results of origin_of on to resolve_access,
 * while the third writes its grant entries by hand, so scopes_for is tested apart from the
 * matching. Both start from fixture(), which builds a new table on each call, so scopes added in
 * one test don't reach the other.
 */
#include "hull/bridge/acl.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using hull::GrantEntry;
using hull::OriginKind;

TEST(OriginOf, OnlyTheShellsOwnOriginIsLocal)
{
    struct Case {
        std::string_view url;
        OriginKind kind;
    };
    const std::vector<Case> cases{
        {"hull://localhost", OriginKind::local},
        {"hull://localhost/", OriginKind::local},
        {"hull://localhost/index.html?x#y", OriginKind::local},
        {"hull://localhost?x", OriginKind::local},
        {"hull://localhost#top", OriginKind::local},
        {"hull://localhost.evil.example/", OriginKind::remote},
        {"hull://localhost:8080/", OriginKind::remote},
        {"hull://localhostx/", OriginKind::remote},
        {"HULL://localhost/", OriginKind::remote},
        {"http://localhost/", OriginKind::remote},
        {"https://example.com/hull://localhost/", OriginKind::remote},
        {"", OriginKind::remote},
        {"about:blank", OriginKind::remote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url));
        const hull::CallOrigin origin = hull::origin_of(c.url);
        EXPECT_EQ(origin.kind, c.kind);
        // The address must come through unchanged for both kinds, since the origin is all that
        // resolve_access gets to know about the page.
        EXPECT_EQ(origin.url, c.url);
    }
}

// Either pattern list may be empty, as a fitting web view is enough without a window. `scope` is a
// key into the table's command_scopes; nullopt stands for a grant that names no scope.
GrantEntry local_for(std::vector<std::string> windows, std::vector<std::string> webviews = {},
                     std::optional<std::uint64_t> scope = std::nullopt)
{
    return GrantEntry{OriginKind::local, "", std::move(windows), std::move(webviews), scope};
}

// Has no web-view patterns, so it can fit only through its windows, and the page's address must
// match `url_pattern` as well.
GrantEntry remote_for(std::string url_pattern, std::vector<std::string> windows)
{
    return GrantEntry{OriginKind::remote, std::move(url_pattern), std::move(windows), {}, std::nullopt};
}

// A small table with one command of each kind of grant.
hull::PermissionTable fixture()
{
    hull::PermissionTable table;
    table.allowed["plugin:window|minimize"] = {local_for({"main"})};
    table.allowed["plugin:window|close"] = {local_for({"main"}), local_for({"main"})};
    table.allowed["plugin:window|title"] = {local_for({"settings-*"})};
    table.allowed["plugin:webview|webview_size"] = {local_for({}, {"inner"})};
    table.allowed["plugin:app|name"] = {remote_for("https://example.com/*", {"main"})};
    table.allowed["plugin:opener|open_url"] = {local_for({"main"}, {}, 7)};
    table.allowed["plugin:menu|new"] = {local_for({"main"})};
    // The same entry is both allowed and denied, so an empty result for this command can only come
    // from the denial.
    table.denied["plugin:menu|new"] = {local_for({"main"})};
    return table;
}

TEST(ResolveAccess, FitsWindowWebviewAndOrigin)
{
    const hull::PermissionTable table = fixture();
    const hull::CallOrigin local = hull::origin_of("hull://localhost/");
    const hull::CallOrigin example = hull::origin_of("https://example.com/page");
    const hull::CallOrigin other = hull::origin_of("https://other.example/");

    struct Case {
        std::string_view command;
        std::string_view window;
        std::string_view webview;
        // A reference, so the origins above must outlive `cases`.
        const hull::CallOrigin& origin;
        std::size_t entries; // 0: no access
    };
    const std::vector<Case> cases{
        {"plugin:window|minimize", "main", "main", local, 1},
        {"plugin:window|minimize", "other", "other", local, 0}, // another window gets nothing
        {"plugin:window|minimize", "main", "main", example, 0}, // a local grant does not fit a remote page
        {"plugin:window|minimize", "Main", "Main", local, 0},
        {"plugin:window|close", "main", "main", local, 2},    // repeated grants stay repeated
        {"plugin:window|title", "settings-1", "x", local, 1}, // window patterns are globs
        {"plugin:window|title", "main", "main", local, 0},
        {"plugin:webview|webview_size", "any", "inner", local, 1}, // a web-view pattern alone suffices
        {"plugin:webview|webview_size", "inner", "any", local, 0},
        {"plugin:app|name", "main", "main", example, 1}, // a remote grant fits its addresses only
        {"plugin:app|name", "main", "main", other, 0},
        {"plugin:app|name", "main", "main", local, 0},
        {"plugin:menu|new", "main", "main", local, 0},        // a denial wins over a grant
        {"plugin:window|maximize", "main", "main", local, 0}, // not in the table
        {"greet", "main", "main", local, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from " + std::string(c.window) + " at " + c.origin.url);
        const auto entries = hull::resolve_access(table, c.command, c.window, c.webview, c.origin);
        // No access is an empty optional, not an empty list. The size check alone would take both
        // for 0, hence the separate check of has_value().
        EXPECT_EQ(entries.has_value(), c.entries != 0);
        EXPECT_EQ(entries ? entries->size() : 0u, c.entries);
    }
}

TEST(ScopesFor, JoinsTheSectionScopeWithTheNamedCommandScopesOnce)
{
    hull::PermissionTable table = fixture();
    table.global_scopes["opener"].allow = {{{"url", "https://*"}}};
    table.global_scopes["opener"].deny = {{{"url", "https://bad.example/*"}}};
    table.global_scopes["core:window"].allow = {{{"label", "main"}}};
    table.command_scopes[7].allow = {{{"url", "mailto:*"}}};
    // No entry below names scope 8, so "tel:*" must not turn up in the result.
    table.command_scopes[8].allow = {{{"url", "tel:*"}}};

    // Scope 7 is named twice and the last entry names none, yet "mailto:*" is expected just once.
    const std::vector<GrantEntry> entries{local_for({"main"}, {}, 7), local_for({"main"}, {}, 7), local_for({"main"})};
    const hull::ScopeLists opener = hull::scopes_for(table, "opener", entries);
    // The vectors are compared in order: the section's own scope comes first, then those of the
    // commands.
    EXPECT_EQ(opener.allow, (std::vector<hull::Json>{{{"url", "https://*"}}, {{"url", "mailto:*"}}}));
    EXPECT_EQ(opener.deny, (std::vector<hull::Json>{{{"url", "https://bad.example/*"}}}));

    // The shell's own sections are keyed "core:<section>".
    const hull::ScopeLists window = hull::scopes_for(table, "window", {local_for({"main"})});
    EXPECT_EQ(window.allow, (std::vector<hull::Json>{{{"label", "main"}}}));
    // No scopes are stored for this section under either form of its key, which gives empty lists
    // and no error.
    EXPECT_TRUE(hull::scopes_for(table, "menu", {local_for({"main"})}).allow.empty());
}

} // namespace
