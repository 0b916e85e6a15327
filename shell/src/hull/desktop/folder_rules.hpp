#pragma once

// The user's and the application's folders as the XDG base-directory and user-directory rules name
// them. The answers are texts; nothing here touches the file system.

#include "hull/base/result.hpp"
#include "hull/desktop/folder_environment.hpp"
#include "hull/desktop/folder_kind.hpp"

#include <string>
#include <string_view>

namespace hull {

// The folder of `kind` for the application `identifier`, or why there is none.
[[nodiscard]] Result<std::string> resolve_folder(FolderKind kind, std::string_view identifier,
                                                 const FolderEnvironment& environment);

} // namespace hull
