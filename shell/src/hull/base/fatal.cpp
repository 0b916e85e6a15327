/*
 * Prints a last message and exits without running static destructors or atexit handlers.
 */
#include "hull/base/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace hull {

void fatal(std::string_view message)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::_Exit(fatal_exit_status);
}

} // namespace hull
