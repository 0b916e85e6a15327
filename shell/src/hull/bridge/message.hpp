#pragma once

// The text that the transport script posts for one call, and the text that settles it.
//
// A call is one JSON object:
//   {"cmd": "plugin:window|minimize", "callback": 1234, "error": 5678, "key": "<invocation key>",
//    "payload": {"label": "main"}}
// A raw byte payload is sent base64-encoded under "bytes" in place of "payload":
//   {"cmd": "...", "callback": 1, "error": 2, "key": "...", "bytes": "AAEC"}
// The answer is {"ok": true, "value": <json>} or {"ok": false, "value": "<error text>"}.

#include "hull/base/result.hpp"
#include "hull/bridge/invoke.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hull {

// Deeper nesting than this (the call object itself is level 1) is refused before the message is
// turned into values, so no recursive step later on (writing, comparing) can run out of stack.
inline constexpr std::size_t max_message_depth = 128;

// The command and its arguments, once the message has been found sound.
struct PostedCall {
    std::string command;
    Payload payload;
};

// What could be read of one posted message. The envelope members (key and callback identifiers) are
// read even when the rest is broken, so that the gate can answer a broken call that carries the right
// key, and drop one that does not.
struct PostedMessage {
    std::optional<std::string> key;        // nothing when missing or not a string
    std::optional<std::uint64_t> callback; // nothing when missing or not a whole number >= 0
    std::optional<std::uint64_t> error;
    Result<PostedCall> call = Error{"invalid command message: not read"};
};

// Reads a posted message. Fails, with the reason for the diagnostic, only when the text is not a JSON
// object at all; everything else that is wrong with it ends up in `call` as the rejection text.
[[nodiscard]] Result<PostedMessage> parse_message(std::string_view text);

// The text that settles a call in page script. Never fails: text that is not valid UTF-8 in the
// answer is written with U+FFFD in its place.
[[nodiscard]] std::string encode_answer(const Answer& answer);

// Standard base64 with "=" padding, as the transport script writes it; nothing when `text` is not
// exactly that.
[[nodiscard]] std::optional<Bytes> base64_decode(std::string_view text);

} // namespace hull
