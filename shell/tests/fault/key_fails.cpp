// vorn on a system whose random source refuses every request, which tests the fatal path of drawing
// the invocation key. The program's own getrandom takes the place of the C library's for the calls
// the program makes itself; the key is drawn before anything needs a display.

#include "vorn/config.hpp"
#include "vorn/context.hpp"

#include <cerrno>
#include <sys/random.h>

extern "C" ssize_t getrandom(void*, size_t, unsigned int)
{
    errno = ENOSYS;
    return -1;
}

namespace vorn {

hull::Context generate_context(hull::AssetTable assets) { return assemble_context(configuration(), assets); }

} // namespace vorn
