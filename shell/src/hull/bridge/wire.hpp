#pragma once

// The shape and limits of one posted message that the transport script and the native side share.
// The host tool that embeds the page scripts includes this header too, so it holds nothing but
// constants.

#include <cstdint>
#include <string_view>

namespace hull {

// The member that stands for a byte item in a call's or an answer's text: {"__hull_bytes__": 0} is
// the first byte item that travels beside the text. The transport refuses arguments that use the name
// themselves, so it never stands for anything else.
inline constexpr std::string_view byte_item_member = "__hull_bytes__";

// The function through which the transport takes an answer's large byte item (see parked_bytes.hpp):
// the shell's module in the web process puts it on the global object of the top document before any
// script runs, and the transport takes it away again before the page's own script runs. The reply
// names such an item as a one-element array holding its token, where a small one is its base64 string.
inline constexpr std::string_view bytes_taker_global = "__HULL_TAKE_BYTES__";

// The function through which the transport parks a call's large byte item on the native side before
// it posts the call, in the same way and kept from page script in the same way. The posted message
// then names the item as a one-element array holding its token, where a small one is its base64
// string.
inline constexpr std::string_view bytes_parker_global = "__HULL_PARK_BYTES__";

// The events on which the transport in the page's script world and the courier in the shell's world
// exchange their private link (on the window, before any page script runs), then a call and its
// answer (on the link). See js/transport.js and js/courier.js.
inline constexpr std::string_view world_link_event = "hull-world-link";
inline constexpr std::string_view world_call_event = "hull-world-call";
inline constexpr std::string_view world_answer_event = "hull-world-answer";

// Byte items up to this size travel inline, as base64, both ways: parking one costs a round trip to
// the other process, which is more than the base64 of a small icon.
inline constexpr std::uint64_t max_inline_item_bytes = 64 * 1024;

// One message may hold this much text (UTF-8), this many byte items and this much in them. All are
// refused before the message is turned into values: read into values, text costs at most some twenty
// times its size, byte items travel as they are, and each item costs a little of its own however
// small it is. 64 MiB holds the pixels of a 4096 x 4096 image.
inline constexpr std::uint64_t max_message_text_bytes = std::uint64_t{16} << 20;
inline constexpr std::uint64_t max_message_items = 65536;
inline constexpr std::uint64_t max_message_item_bytes = std::uint64_t{64} << 20;

} // namespace hull
