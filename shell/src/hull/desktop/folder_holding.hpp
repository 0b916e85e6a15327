#pragma once

// The folder a reveal shows when no file manager takes the item: the one that holds it, as the file
// system has it when asked, never a file.

#include "hull/base/result.hpp"

#include <string>

namespace hull {

// The folder that holds the item at `item` (an absolute path), with every symbolic link in it
// resolved. The item itself must be there (a symbolic link counts as there, whatever it points to),
// and what holds it must be a folder; otherwise fails with "Failed to reveal <item>: <reason>". Looks
// at the file system, so it may wait on a slow one: call it off the main thread.
[[nodiscard]] Result<std::string> folder_holding(const std::string& item);

} // namespace hull
