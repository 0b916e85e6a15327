#pragma once

// How much one page may hold in the shell at once. Page script is not trusted to be frugal: without
// a bound, a loop could make objects until the process runs out of memory. Each limit is far above
// what a real page uses (a few menus of some dozen items, a handful of images and listeners), yet
// low enough that a page at every limit still leaves the process working. A page that is left (a
// reload, a navigation) starts again from nothing; what it made and is still on screen (a menu bar)
// no longer counts against the next page. The per-image and per-message limits live beside their
// readers (rgba_image.hpp, message.hpp).

#include <cstddef>
#include <cstdint>
#include <string>

namespace hull {

// Images, menus and menu items a page made that are still alive, whether or not it still holds their
// resource ids: an item closed by id but still in a menu counts until it leaves the menu. At a few
// hundred bytes each, the limit is tens of MiB.
inline constexpr std::size_t max_page_objects = 65536;

// Pixel bytes of a page's images and menu icons together: twice the largest single image
// (max_image_bytes), so a page can still make one from another.
inline constexpr std::uint64_t max_page_pixel_bytes = std::uint64_t{512} << 20;

// Listeners a page keeps in each of the event and app sections.
inline constexpr std::size_t max_page_listeners = 10000;
// The error for one more listener than that.
inline std::string too_many_listeners()
{
    return "the page has " + std::to_string(max_page_listeners) +
           " listeners already, the most one page may keep; end some it no longer needs";
}

} // namespace hull
