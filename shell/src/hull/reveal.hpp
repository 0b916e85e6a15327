#pragma once

// Showing files to the user: the opener's "reveal" decided in the core, with the backend's two
// desktop actions as its only tools.

#include "hull/backend.hpp"

#include <string>
#include <vector>

namespace hull {

// Shows `paths` selected in the desktop's file manager; when no file manager takes them, opens the
// folder that holds the first one with the default handler instead. Every path must be absolute:
// the first that is not fails the call with "Failed to reveal <path>: not an absolute path" before
// anything is shown. No paths: nothing to do.
[[nodiscard]] Status reveal_in_file_manager(Backend& backend, const std::vector<std::string>& paths);

} // namespace hull
