#pragma once

// What a page holds of the objects the shell keeps for it, counted against its limits (see
// sections/page_limits.hpp). Every object that counts keeps a PageShare; the share gives back what it
// counted when the object goes, even long after its page was left.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace hull {

// The running totals of one page.
struct PageTally {
    std::size_t objects = 0;
    std::uint64_t pixel_bytes = 0;
};

class PageShare {
public:
    PageShare() = default;
    PageShare(std::shared_ptr<PageTally> tally, std::size_t objects, std::uint64_t pixel_bytes)
        : m_tally(std::move(tally))
        , m_objects(objects)
        , m_pixel_bytes(pixel_bytes)
    {
        m_tally->objects += m_objects;
        m_tally->pixel_bytes += m_pixel_bytes;
    }
    PageShare(PageShare&& other) noexcept
        : m_tally(std::exchange(other.m_tally, nullptr))
        , m_objects(other.m_objects)
        , m_pixel_bytes(other.m_pixel_bytes)
    {
    }
    PageShare& operator=(PageShare&& other) noexcept
    {
        if (this != &other) {
            give_back();
            m_tally = std::exchange(other.m_tally, nullptr);
            m_objects = other.m_objects;
            m_pixel_bytes = other.m_pixel_bytes;
        }
        return *this;
    }
    PageShare(const PageShare&) = delete;
    PageShare& operator=(const PageShare&) = delete;
    ~PageShare() { give_back(); }

private:
    void give_back()
    {
        if (m_tally) {
            m_tally->objects -= m_objects;
            m_tally->pixel_bytes -= m_pixel_bytes;
            m_tally.reset();
        }
    }

    std::shared_ptr<PageTally> m_tally;
    std::size_t m_objects = 0;
    std::uint64_t m_pixel_bytes = 0;
};

} // namespace hull
