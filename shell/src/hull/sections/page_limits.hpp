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

// Calls of a page that wait for an answer given later (a decode, a file read, the desktop), from the
// call until its answer, and the bytes they hold meanwhile (the encoded images waiting to be
// decoded). Waiting work costs memory and the worker threads' time before anything of it is kept, so
// it counts while it waits: twice the largest encoded image (max_encoded_image_bytes) may wait, as
// twice the largest image may be kept, and a page at every limit holds at most that, its kept pixels
// and the two images the workers decode at once, about 1 GiB. A few hundred calls cover a page that
// asks for every thumbnail of a folder at once; each holds only its answer and its arguments.
inline constexpr std::size_t max_page_waiting_calls = 256;
inline constexpr std::uint64_t max_page_waiting_bytes = std::uint64_t{128} << 20;
// The errors for one waiting call more than that, and for `bytes` more when `waiting` wait already.
inline std::string too_many_waiting_calls()
{
    return "the page has " + std::to_string(max_page_waiting_calls) +
           " calls waiting for their answers already, the most one page may have waiting; wait for some to be "
           "answered";
}
inline std::string too_many_waiting_bytes(std::uint64_t waiting, std::uint64_t bytes)
{
    return "the page's calls that wait for their answers hold " + std::to_string(waiting) + " bytes already; " +
           std::to_string(bytes) + " more would pass the " + std::to_string(max_page_waiting_bytes >> 20) +
           " MiB one page may have waiting; wait for some to be answered";
}

// Listeners a page keeps in each of the event and app sections.
inline constexpr std::size_t max_page_listeners = 10000;
// The error for one more listener than that.
inline std::string too_many_listeners()
{
    return "the page has " + std::to_string(max_page_listeners) +
           " listeners already, the most one page may keep; end some it no longer needs";
}

} // namespace hull
