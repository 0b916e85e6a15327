#pragma once

// The desktop's services the opener uses: the default handler of an address and the file manager.
// Both answer later, on the main thread from the event loop, so a slow file system or a file manager
// that does not answer never holds the window.

#include "hull/base/result.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hull::gtk {

using DesktopDone = std::function<void(Status)>;

// Opens `url` with the desktop's default handler and tells `done` how it went. The handler gets the
// user's environment, without what this process set for its own web views.
void open_with_default_handler(std::string_view url, DesktopDone done);

// Opens the folder at `folder_uri` with the desktop's default handler of folders (inode/directory),
// chosen by that type rather than by what the address names when the handler is started, and tells
// `done` how it went.
void open_folder_with_default_handler(std::string_view folder_uri, DesktopDone done);

// Asks the session's file manager, over the freedesktop FileManager1 D-Bus interface, to show the
// files at `file_uris` selected, and tells `done` how it went: a failure when there is no session bus
// or no file manager answers in time.
void show_items_in_file_manager(const std::vector<std::string>& file_uris, DesktopDone done);

} // namespace hull::gtk
