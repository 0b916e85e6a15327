// Memory files between the UI process and the web process: what is sent arrives whole, and the UI
// process reads only a sealed memory file of the size it was told.

#include "hull/gtk/byte_channel/memory_file.hpp"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using hull::gtk::is_sealed_memory_file;
using hull::gtk::read_memory_file;
using hull::gtk::sealed_memory_file;

TEST(MemoryFile, HoldsTheBytesSealedAgainstAnyChange)
{
    std::vector<std::uint8_t> bytes(300'000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
    const hull::OwnedFd owned = sealed_memory_file(bytes);
    const int file = owned.get();
    ASSERT_GE(file, 0);
    EXPECT_TRUE(is_sealed_memory_file(file, bytes.size()));
    EXPECT_FALSE(is_sealed_memory_file(file, bytes.size() - 1));
    EXPECT_FALSE(is_sealed_memory_file(file, bytes.size() + 1));
    std::vector<std::uint8_t> read(bytes.size());
    ASSERT_TRUE(read_memory_file(file, read));
    EXPECT_EQ(read, bytes);
    // Nobody can change it any more, nor map it writable.
    EXPECT_LT(write(file, "x", 1), 0);
    EXPECT_NE(ftruncate(file, 1), 0);
    EXPECT_EQ(mmap(nullptr, bytes.size(), PROT_WRITE, MAP_SHARED, file, 0), MAP_FAILED);
    // More than it holds is not there to read.
    std::vector<std::uint8_t> more(bytes.size() + 1);
    EXPECT_FALSE(read_memory_file(file, more));

    const hull::OwnedFd empty = sealed_memory_file({});
    ASSERT_GE(empty.get(), 0);
    EXPECT_TRUE(is_sealed_memory_file(empty.get(), 0));
}

TEST(MemoryFile, AnythingButASealedMemoryFileIsNotRead)
{
    // A memory file that its sender could still change.
    const int unsealed = memfd_create("unsealed", MFD_CLOEXEC);
    ASSERT_GE(unsealed, 0);
    ASSERT_EQ(write(unsealed, "abcd", 4), 4);
    EXPECT_FALSE(is_sealed_memory_file(unsealed, 4));
    close(unsealed);

    // Sealed against shrinking only: it could still be written while read.
    const int half = memfd_create("half", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(half, 0);
    ASSERT_EQ(write(half, "abcd", 4), 4);
    ASSERT_EQ(fcntl(half, F_ADD_SEALS, F_SEAL_SHRINK), 0);
    EXPECT_FALSE(is_sealed_memory_file(half, 4));
    close(half);

    // A pipe, which a read would wait on, and a file on disk.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    EXPECT_FALSE(is_sealed_memory_file(pipe_ends[0], 0));
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    char path[] = "/tmp/memory-file-test-XXXXXX";
    const int on_disk = mkstemp(path);
    ASSERT_GE(on_disk, 0);
    std::remove(path);
    EXPECT_FALSE(is_sealed_memory_file(on_disk, 0));
    close(on_disk);
}

} // namespace
