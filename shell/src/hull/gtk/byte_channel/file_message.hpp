#pragma once

// A sealed memory file (memory_file.hpp) as it crosses with a WebKit user message, either way (see
// channel.hpp): the message's descriptor list holds the file, and its parameters "(ht)" name the file's
// index in that list and the number of bytes in it. GLib only, so both processes link it.

#include "hull/base/owned_fd.hpp"
#include "hull/gtk/gobject_ptr.hpp"

#include <cstdint>
#include <gio/gunixfdlist.h>
#include <optional>
#include <span>

namespace hull::gtk {

// `bytes` in a sealed memory file, the only entry of a descriptor list to send; nothing when the
// system refuses a memory file.
[[nodiscard]] GObjectPtr<GUnixFDList> memory_file_list(std::span<const std::uint8_t> bytes);

// The parameters of a message that carries a list from memory_file_list holding `size` bytes;
// floating, for the message to take.
[[nodiscard]] GVariant* memory_file_parameters(std::uint64_t size);

struct ReceivedFile {
    OwnedFd file;
    std::uint64_t size = 0; // as the sender named it
};

// The file that a received message's `parameters` name in its `descriptors`, and the size they give;
// nothing when they name none. The other process may be anything, so whether the file is a sealed
// memory file of that size is for the reader to check (is_sealed_memory_file) before it reads.
[[nodiscard]] std::optional<ReceivedFile> received_memory_file(GVariant* parameters, GUnixFDList* descriptors);

} // namespace hull::gtk
