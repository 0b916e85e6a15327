/*
 * Fills an anonymous memory file and seals it for sending; the receiver must check its seals and
 * size before reading, because the read itself checks neither.
 */
#include "hull/gtk/byte_channel/memory_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hull::gtk {
namespace {

// Sender and receiver share this mask, so a seal added here is also demanded of incoming files.
constexpr int unchangeable = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

bool write_all(int descriptor, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One write may take only part: with 4 of 10 bytes done, the next asks for 6 from offset
        // 4.
        const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

OwnedFd sealed_memory_file(std::span<const std::uint8_t> bytes)
{
    OwnedFd file(memfd_create("hull-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    // Sealing comes last, since F_SEAL_WRITE would make write_all fail.
    if (!file.valid() || !write_all(file.get(), bytes) ||
        fcntl(file.get(), F_ADD_SEALS, unchangeable | F_SEAL_SEAL) != 0)
        return OwnedFd();
    return file;
}

bool is_sealed_memory_file(int descriptor, std::uint64_t size)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) != size)
        return false;
    // Only memory files take seals; a sealed one cannot change under the reader.
    const int seals = fcntl(descriptor, F_GET_SEALS);
    return seals >= 0 && (seals & unchangeable) == unchangeable;
}

bool read_memory_file(int descriptor, std::span<std::uint8_t> into)
{
    std::size_t done = 0;
    while (done < into.size()) {
        // A passed descriptor shares the sender's file position, left at the end by writing, so
        // each read names its own offset.
        const ssize_t got = pread(descriptor, into.data() + done, into.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace hull::gtk
