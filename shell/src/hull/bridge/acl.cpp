/*
 * Decides whether a page's command may run and collects the scope values it runs with. The
 * caller's address is classed as local or remote; the access check picks the grants that fit that
 * origin and the calling window or web view, and the scope lookup reads such grants to gather its
 * lists. Nothing here changes the table, and a command without a fitting grant is refused.
 */
#include "hull/bridge/acl.hpp"

#include "hull/base/glob.hpp"
#include "hull/base/names.hpp"

#include <algorithm>
#include <set>

namespace hull {
namespace {

// An empty pattern list matches nothing, so a grant with neither windows nor web views fits no
// call.
bool any_matches(const std::vector<std::string>& patterns, std::string_view text)
{
    return std::any_of(
        patterns.begin(), patterns.end(), [&](const std::string& pattern) { return glob_match(pattern, text); });
}

bool origin_fits(const GrantEntry& entry, const CallOrigin& origin)
{
    if (entry.origin != origin.kind)
        return false;
    return entry.origin == OriginKind::local || glob_match(entry.remote_url_pattern, origin.url);
}

void append(std::vector<Json>& to, const std::vector<Json>& from) { to.insert(to.end(), from.begin(), from.end()); }

} // namespace

CallOrigin origin_of(std::string_view url)
{
    const bool local = is_within_origin(url, page_origin);
    return CallOrigin{local ? OriginKind::local : OriginKind::remote, std::string(url)};
}

std::optional<std::vector<GrantEntry>> resolve_access(const PermissionTable& table, std::string_view command,
                                                      std::string_view window, std::string_view webview,
                                                      const CallOrigin& origin)
{
    // A denial wins over every grant.
    if (table.denied.find(command) != table.denied.end())
        return std::nullopt;
    const auto granted = table.allowed.find(command);
    if (granted == table.allowed.end())
        return std::nullopt;

    std::vector<GrantEntry> fitting;
    for (const GrantEntry& entry : granted->second) {
        // Either label is enough: a window pattern that matches admits the call whatever its web
        // view is called.
        if (origin_fits(entry, origin) && (any_matches(entry.webviews, webview) || any_matches(entry.windows, window)))
            fitting.push_back(entry);
    }
    if (fitting.empty())
        return std::nullopt;
    return fitting;
}

ScopeLists scopes_for(const PermissionTable& table, std::string_view section, const std::vector<GrantEntry>& entries)
{
    ScopeLists scopes;
    // Plugins are keyed by their own name, the shell's sections by "core:" and the section name.
    auto global = table.global_scopes.find(section);
    // The plain name is looked up first, so it wins where the table has both "x" and "core:x".
    if (global == table.global_scopes.end())
        global = table.global_scopes.find("core:" + std::string(section));
    if (global != table.global_scopes.end()) {
        append(scopes.allow, global->second.allow);
        append(scopes.deny, global->second.deny);
    }

    // Repeated grants of the same scope add nothing.
    std::set<std::uint64_t> seen;
    for (const GrantEntry& entry : entries) {
        if (!entry.scope || !seen.insert(*entry.scope).second)
            continue;
        // A scope number the table does not know adds nothing rather than failing the call.
        if (const auto scope = table.command_scopes.find(*entry.scope); scope != table.command_scopes.end()) {
            append(scopes.allow, scope->second.allow);
            append(scopes.deny, scope->second.deny);
        }
    }
    return scopes;
}

} // namespace hull
