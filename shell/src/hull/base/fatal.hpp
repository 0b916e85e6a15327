#pragma once

#include <string_view>

namespace hull {

// Start-up cannot go on: writes `message` and a line break to standard error and ends the process
// with status 101. There is no dialog; the texts are for whoever captured the stream.
[[noreturn]] void fatal(std::string_view message);

constexpr int fatal_exit_status = 101;

} // namespace hull
