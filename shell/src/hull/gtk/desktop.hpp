#pragma once

// The desktop's services the opener uses: the default handler of an address and the file manager.

#include "hull/base/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace hull::gtk {

// Opens `url` with the desktop's default handler. `unset_renderer_variable`: the handler must not
// inherit the engine's renderer variable, which this process set only for its own web views.
[[nodiscard]] Status open_with_default_handler(std::string_view url, bool unset_renderer_variable);

// Asks the session's file manager, over the freedesktop FileManager1 D-Bus interface, to show the
// files at `file_uris` selected. Fails when there is no session bus or no file manager answers.
[[nodiscard]] Status show_items_in_file_manager(const std::vector<std::string>& file_uris);

} // namespace hull::gtk
