#pragma once

// Everything the shell builds the application from, produced once before start and never changed.

#include "hull/base/result.hpp"
#include "hull/bridge/acl.hpp"
#include "hull/config.hpp"
#include "hull/serve/assets.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace hull {

struct Context {
    Config config;
    PackageInfo package;
    Icon default_icon;
    PermissionTable permissions;
    AssetTable assets;
    // The global script interface (the interface object and its sections), present only when the
    // configuration switches it on.
    std::vector<std::string_view> global_scripts;
};

// The routine that makes the context. It runs on a thread of its own and receives the asset table.
using ContextRoutine = Context (*)(AssetTable assets);

// Runs `routine` on a new thread with an 8 MiB stack, waits for it and returns its result. Fails, with
// the message a user can search for, when the thread cannot be created or the routine throws; a
// routine that throws has already written its own "thread '…' panicked: …" line to standard error.
[[nodiscard]] Result<Context> produce_context(ContextRoutine routine, AssetTable assets);

} // namespace hull
