#pragma once

// The permission table: which commands page script may send, from which windows and pages.

#include "hull/bridge/invoke.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

enum class OriginKind { local, remote };

struct GrantEntry {
    OriginKind origin = OriginKind::local;
    std::string remote_url_pattern;    // only for OriginKind::remote
    std::vector<std::string> windows;  // glob patterns on the calling window's label
    std::vector<std::string> webviews; // glob patterns on the calling web view's label
    std::optional<std::uint64_t> scope;

    bool operator==(const GrantEntry&) const = default;
};

struct PermissionTable {
    std::map<std::string, std::vector<GrantEntry>, std::less<>> allowed;
    std::map<std::string, std::vector<GrantEntry>, std::less<>> denied;
    std::map<std::uint64_t, ScopeLists> command_scopes;
    // Keyed by section key: "opener" for a plugin, "core:window" for one of the shell's own sections.
    std::map<std::string, ScopeLists, std::less<>> global_scopes;
    bool has_app_permissions = false;
};

// Where a call comes from: a page the shell serves itself, or any other address.
struct CallOrigin {
    OriginKind kind = OriginKind::remote;
    std::string url; // the calling web view's current address
};

// Local when `url` is one the shell serves itself: within the page origin (see is_within_origin in
// base/names.hpp); a look-alike such as "hull://localhost.example/" is remote.
[[nodiscard]] CallOrigin origin_of(std::string_view url);

// The access check: the grant entries of `command` that fit the calling window, web view and origin,
// or nothing when the command is denied, not granted, or granted only elsewhere.
[[nodiscard]] std::optional<std::vector<GrantEntry>> resolve_access(const PermissionTable& table,
                                                                    std::string_view command, std::string_view window,
                                                                    std::string_view webview, const CallOrigin& origin);

// The scope values a granted command receives: its section's global scope followed by the command
// scopes its entries name. `section` is the part between "plugin:" and "|".
[[nodiscard]] ScopeLists scopes_for(const PermissionTable& table, std::string_view section,
                                    const std::vector<GrantEntry>& entries);

} // namespace hull
