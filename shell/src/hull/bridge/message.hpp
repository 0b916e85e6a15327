#pragma once

// What the transport script posts for one call, and what settles it (see js/transport.js).
//
// A call is its text, one JSON object, and the byte items the text refers to:
//   {"cmd": "plugin:window|minimize", "callback": 1234, "error": 5678, "key": "<invocation key>",
//    "payload": {"label": "main"}}
// Inside the payload, {"__hull_bytes__": n} stands for the n-th byte item (wire.hpp). A raw byte
// payload is named by its item under "bytes" in place of "payload":
//   {"cmd": "...", "callback": 1, "error": 2, "key": "...", "bytes": 0}
// The answer is {"ok": true, "value": <json>} or {"ok": false, "value": "<error text>"}, with the
// bytes of its value as byte items in the same way.

#include "hull/base/result.hpp"
#include "hull/bridge/invoke.hpp"
#include "hull/bridge/wire.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// object at all; everything else that is wrong with it ends up in `call` as the rejection text. The
// items the call refers to are moved out of `bytes`.
//
// The envelope is read in one pass that builds no values; when `key_accepted` is given and does not
// accept the key found there, the call is not read at all, so a message without the right key never
// costs the full parse.
[[nodiscard]] Result<PostedMessage> parse_message(std::string_view text, ByteItems bytes = {},
                                                  const std::function<bool(std::string_view key)>& key_accepted = {});

// An answer as it travels: its text, and the byte items the text refers to.
struct EncodedAnswer {
    std::string text;
    std::vector<SharedBytes> items;
};

// What settles a call in page script. Never fails: text that is not valid UTF-8 in the answer is
// written with U+FFFD in its place. The answer's bytes are moved, not copied, into the items, after
// the ones it lends.
[[nodiscard]] EncodedAnswer encode_answer(Answer answer);

} // namespace hull
