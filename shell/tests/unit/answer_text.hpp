#pragma once

// Answers as the tests compare them: one line of text, so an expected answer reads like what page
// script receives.

#include "section_call.hpp"

#include <string>
#include <string_view>

namespace hull::testing {

// "ok: <value>" or "error: <text>": a string value as its text without quotes, bytes (in the value or
// lent) as "bytes" and their list of numbers, any other value as compact JSON.
inline std::string answer_text(const Answer& answer)
{
    const Json& value = answer.value;
    // An answer that is one lent byte item reads as bytes too: the page receives them the same way.
    if (answer.lent.size() == 1 && value == Json{{std::string(byte_item_member), 0}})
        return (answer.ok ? "ok: bytes " : "error: bytes ") + Json(*answer.lent[0]).dump();
    if (value.is_binary())
        return (answer.ok ? "ok: bytes " : "error: bytes ") + Json(Bytes(value.get_binary())).dump();
    return (answer.ok ? "ok: " : "error: ") + (value.is_string() ? value.get<std::string>() : value.dump());
}

// The same for a call of a section's row; "unanswered" when no row took it or the row did not answer.
inline std::string answer_text(const Outcome& outcome)
{
    if (!outcome.handled || !outcome.answer)
        return "unanswered";
    return answer_text(*outcome.answer);
}

// The answer text of an argument error of `command` (as argument errors name it: "open_url"):
// "error: invalid args `<key>` for command `<command>`: <text>".
inline std::string argument_error(std::string_view command, std::string_view key, std::string_view text)
{
    return "error: invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(text);
}

} // namespace hull::testing
