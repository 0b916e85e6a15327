#pragma once

// vorn's permission table: what page script in the window `main` may send.

#include "hull/bridge/acl.hpp"

namespace vorn {

// Built from the grant and the default sets below. Throws std::logic_error when the grant names a
// permission that no table defines; it runs inside context creation, where that is fatal.
[[nodiscard]] hull::PermissionTable permission_table();

} // namespace vorn
