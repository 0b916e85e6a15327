#pragma once

// Bytes carried between the UI process and the shell's module in the web process in one memory file,
// whose descriptor crosses with a WebKit user message (see channel.hpp). The file is sealed
// against any change before it is sent, so the side that reads it may rely on its size and contents
// while it reads. Used by both processes, so it holds nothing of either's toolkit.

#include "hull/base/owned_fd.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace hull::gtk {

// A memory file holding `bytes`, sealed against writing, growing and shrinking; written with write(),
// so this process never maps (and holds) the file's pages itself. Owns nothing when the system refuses
// one.
[[nodiscard]] OwnedFd sealed_memory_file(std::span<const std::uint8_t> bytes);

// Whether `descriptor` is a memory file of exactly `size` bytes that nobody can change any more:
// a descriptor that is not (a pipe, a device, a file another process may still write) is never read.
[[nodiscard]] bool is_sealed_memory_file(int descriptor, std::uint64_t size);

// Reads `into.size()` bytes from the start of `descriptor`; false when it holds fewer.
[[nodiscard]] bool read_memory_file(int descriptor, std::span<std::uint8_t> into);

} // namespace hull::gtk
