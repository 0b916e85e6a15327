#pragma once

// What a page holds of the objects the shell keeps for it, and of the work that waits for it, counted
// against its limits (see sections/page_limits.hpp). Every object or waiting call that counts keeps a
// PageShare; the share gives back what it counted when it goes, even long after its page was left.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace hull {

// The running totals of one page, or what one share counts of them.
struct PageTally {
    std::size_t objects = 0;
    std::uint64_t pixel_bytes = 0;
    // Calls that wait for an answer given later, and the bytes they hold while they wait.
    std::size_t waiting_calls = 0;
    std::uint64_t waiting_bytes = 0;

    void add(const PageTally& other)
    {
        objects += other.objects;
        pixel_bytes += other.pixel_bytes;
        waiting_calls += other.waiting_calls;
        waiting_bytes += other.waiting_bytes;
    }
    void subtract(const PageTally& other)
    {
        objects -= other.objects;
        pixel_bytes -= other.pixel_bytes;
        waiting_calls -= other.waiting_calls;
        waiting_bytes -= other.waiting_bytes;
    }
};

class PageShare {
public:
    PageShare() = default;
    PageShare(std::shared_ptr<PageTally> tally, std::size_t objects, std::uint64_t pixel_bytes)
        : PageShare(std::move(tally), PageTally{.objects = objects, .pixel_bytes = pixel_bytes})
    {
    }
    PageShare(std::shared_ptr<PageTally> tally, const PageTally& counted)
        : m_tally(std::move(tally))
        , m_counted(counted)
    {
        m_tally->add(m_counted);
    }
    PageShare(PageShare&& other) noexcept
        : m_tally(std::exchange(other.m_tally, nullptr))
        , m_counted(other.m_counted)
    {
    }
    PageShare& operator=(PageShare&& other) noexcept
    {
        if (this != &other) {
            give_back();
            m_tally = std::exchange(other.m_tally, nullptr);
            m_counted = other.m_counted;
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
            m_tally->subtract(m_counted);
            m_tally.reset();
        }
    }

    std::shared_ptr<PageTally> m_tally;
    PageTally m_counted;
};

} // namespace hull
