#pragma once

// A file descriptor that one owner closes, however the scope that holds it is left.

#include <unistd.h>
#include <utility>

namespace hull {

class OwnedFd {
public:
    // Takes `fd` over; a negative value (a failed open) owns nothing.
    explicit OwnedFd(int fd = -1) noexcept
        : m_fd(fd)
    {
    }
    OwnedFd(OwnedFd&& other) noexcept
        : m_fd(other.release())
    {
    }
    OwnedFd& operator=(OwnedFd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~OwnedFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    [[nodiscard]] int get() const noexcept { return m_fd; }
    [[nodiscard]] bool valid() const noexcept { return m_fd >= 0; }
    // Hands the descriptor on to a new owner; this one then owns nothing.
    [[nodiscard]] int release() noexcept { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace hull
