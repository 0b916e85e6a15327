#pragma once

// The permission table: which commands page script may send, from which windows and pages.

#include "hull/invoke.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hull {

enum class OriginKind { local, remote };

struct GrantEntry {
    OriginKind origin = OriginKind::local;
    std::string remote_url_pattern; // only for OriginKind::remote
    std::vector<std::string> windows;  // glob patterns on the calling window's label
    std::vector<std::string> webviews; // glob patterns on the calling web view's label
    std::optional<std::uint64_t> scope;
};

struct ScopeLists {
    std::vector<Json> allow;
    std::vector<Json> deny;
};

struct PermissionTable {
    std::map<std::string, std::vector<GrantEntry>, std::less<>> allowed;
    std::map<std::string, std::vector<GrantEntry>, std::less<>> denied;
    std::map<std::uint64_t, ScopeLists> command_scopes;
    std::map<std::string, ScopeLists, std::less<>> global_scopes;
    bool has_app_permissions = false;
};

} // namespace hull
