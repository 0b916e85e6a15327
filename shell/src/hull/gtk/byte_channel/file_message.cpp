#include "hull/gtk/byte_channel/file_message.hpp"

#include "hull/gtk/byte_channel/memory_file.hpp"

namespace hull::gtk {
namespace {

constexpr char parameters_type[] = "(ht)";

} // namespace

GObjectPtr<GUnixFDList> memory_file_list(std::span<const std::uint8_t> bytes)
{
    OwnedFd file = sealed_memory_file(bytes);
    if (!file.valid())
        return nullptr;
    const int taken = file.release();
    // The list owns the descriptor from here on.
    return GObjectPtr<GUnixFDList>(g_unix_fd_list_new_from_array(&taken, 1));
}

GVariant* memory_file_parameters(std::uint64_t size)
{
    return g_variant_new(parameters_type, gint32{0}, static_cast<guint64>(size));
}

std::optional<ReceivedFile> received_memory_file(GVariant* parameters, GUnixFDList* descriptors)
{
    if (!parameters || !descriptors || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(parameters_type)))
        return std::nullopt;
    gint32 index = 0;
    guint64 size = 0;
    g_variant_get(parameters, parameters_type, &index, &size);
    // GLib checks only the upper bound of the index, and with a critical warning.
    if (index < 0 || index >= g_unix_fd_list_get_length(descriptors))
        return std::nullopt;
    OwnedFd file(g_unix_fd_list_get(descriptors, index, nullptr));
    if (!file.valid())
        return std::nullopt;
    return ReceivedFile{std::move(file), size};
}

} // namespace hull::gtk
