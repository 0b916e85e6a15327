#pragma once

// Showing files to the user: the opener's "reveal" decided in the core, with the backend's two
// desktop actions as its only tools.

#include "hull/backend.hpp"

#include <string>
#include <vector>

namespace hull {

// Shows `paths` selected in the desktop's file manager; when no file manager takes them, opens the
// folder that holds the first one with the desktop's handler of folders instead: the folder as the
// file system has it (see folder_holding.hpp), never a file, and a first path that is not there fails
// the call with "Failed to reveal <path>: <reason>". Every path must be absolute:
// the first that is not fails the call with "Failed to reveal <path>: not an absolute path" before
// anything is shown, and `done` hears it at once. Otherwise `done` hears the outcome from the event
// loop, once the file manager (or the folder's handler) has answered; the main thread never waits
// for it. No paths: nothing to do, done at once. The folder is looked up on behalf of the page of
// `webview`, and not at all once that page has gone.
void reveal_in_file_manager(Backend& backend, std::string_view webview, const std::vector<std::string>& paths,
                            Backend::Done done);

} // namespace hull
