#pragma once

// vorn's own command handler: the one command `greet`.

#include "hull/bridge/invoke.hpp"

namespace vorn {

// Answers "greet" with {"name": <string>} by "Hello, {name}! You've been greeted from C++!", and its
// argument errors with the shell's texts. Any other name is not handled (the shell then answers
// "Command {command} not found").
[[nodiscard]] bool handle_command(const hull::Invocation& call, hull::Responder& responder);

} // namespace vorn
