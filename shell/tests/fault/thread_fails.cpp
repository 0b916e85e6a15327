// vorn with too little address space left for the 8 MiB stack of its context thread, which tests the
// fatal path of thread creation. The limit is set while the program loads, before start-up begins:
// everything the program has mapped by then fits, and a little more, but not a stack of 8 MiB.

#include "vorn/config.hpp"
#include "vorn/context.hpp"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Room for what start-up allocates before the thread: a few small objects.
constexpr rlim_t headroom = 2 * 1024 * 1024;

// The address space this process has mapped so far, from the first field of /proc/self/statm.
rlim_t mapped_bytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

[[maybe_unused]] const bool address_space_limited = [] {
    const rlim_t mapped = mapped_bytes();
    if (mapped == 0)
        return false; // no limit at all: the test then fails on the exit status, not by accident
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = mapped + headroom;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}();

} // namespace

namespace vorn {

hull::Context generate_context(hull::AssetTable assets) { return assemble_context(configuration(), assets); }

} // namespace vorn
