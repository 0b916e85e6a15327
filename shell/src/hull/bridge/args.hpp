#pragma once

// Reading a command's named arguments, with the exact texts page script receives when they are
// missing or of the wrong type. Every error is already wrapped as
// "invalid args `{key}` for command `{command}`: {error}", ready to be passed to Responder::reject.
// This is the only place that writes that wrapping: a section with a rule of its own for an argument
// (an event name, a folder kind) words the rule and wraps it with invalid_arg.

#include "hull/base/bytes.hpp"
#include "hull/base/result.hpp"
#include "hull/bridge/invoke.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

// The command as argument errors name it: "greet" stays "greet", "plugin:opener|open_url" is
// "open_url".
[[nodiscard]] std::string_view command_label(std::string_view command);

// "invalid args `{key}` for command `{command}`: {error}".
[[nodiscard]] Error invalid_arg(const Invocation& call, std::string_view key, std::string_view error);

// The error for an argument `key` that the call does not carry: "command {command} missing required
// key {key}", wrapped.
[[nodiscard]] Error missing_arg(const Invocation& call, std::string_view key);

// The argument `key` as it was sent, of any type (null too); an error when it is missing or the call
// carries a bytes payload. Never a null pointer.
[[nodiscard]] Result<const Json*> required_arg(const Invocation& call, std::string_view key);

// The argument `key` as it was sent, or a null pointer when it is missing or the call carries a bytes
// payload (which has no named members).
[[nodiscard]] const Json* optional_arg(const Invocation& call, std::string_view key);

// A required string argument. `expected` names the wanted type in the invalid-type error ("a string",
// or "a borrowed string" for a handler that only looks at the text).
[[nodiscard]] Result<std::string> string_arg(const Invocation& call, std::string_view key,
                                             std::string_view expected = "a string");

// A string argument that may be missing or null.
[[nodiscard]] Result<std::optional<std::string>> optional_string_arg(const Invocation& call, std::string_view key);

// A required list of strings.
[[nodiscard]] Result<std::vector<std::string>> string_list_arg(const Invocation& call, std::string_view key);

// A required whole number from 0 to 4294967295.
[[nodiscard]] Result<std::uint32_t> u32_arg(const Invocation& call, std::string_view key);

// `value` as a whole number from 0 to `most`, or nothing when it is not one. Parsed text holds such a
// number as unsigned; one built in code may hold it as signed.
[[nodiscard]] std::optional<std::uint64_t> whole_number(const Json& value, std::uint64_t most);

// How many bytes `value` holds when it can be read as bytes: a byte item of the message (bytes page
// script passed as a typed array or ArrayBuffer), or an array, whose items byte_items then checks.
// Nothing for any other value.
[[nodiscard]] std::optional<std::uint64_t> byte_list_size(const Json& value);

// The bytes of `list`, a byte item or an array already checked for its length; the error names the
// first item of an array that is not a whole number from 0 to 255, as an argument error of `key`.
[[nodiscard]] Result<Bytes> byte_items(const Invocation& call, std::string_view key, const Json& list);

// A required number, whole or not.
[[nodiscard]] Result<double> f64_arg(const Invocation& call, std::string_view key);

// How an invalid-type error names a JSON value: "null", "boolean `true`", "integer `-3`",
// "floating point `1.5`", "string \"x\"", "sequence" or "map".
[[nodiscard]] std::string describe_json_value(const Json& value);

// The shortest decimal text that reads back to exactly `value`, laid out the way script engines print
// numbers (plain digits from 1e-6 up to below 1e21, exponent form outside that range) except that the
// exponent carries no "+" and an integral value no ".0": 1.5 -> "1.5", 2.0 -> "2", 1e300 -> "1e300",
// 5e-324 -> "5e-324", -0.0 -> "-0".
[[nodiscard]] std::string shortest_number_text(double value);

} // namespace hull
