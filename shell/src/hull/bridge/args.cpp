/*
 * Reads typed arguments out of a call and words the errors for those that do not fit. The typed
 * readers fetch a member by its key, check its JSON type and convert it; the first problem comes
 * back as an error built by invalid_arg, which puts the key and the command in front. The
 * functions at the end turn JSON values into words for these messages.
 */
#include "hull/bridge/args.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace hull {
namespace {

std::string invalid_type(const Json& value, std::string_view expected)
{
    return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

} // namespace

std::string_view command_label(std::string_view command)
{
    // A plugin command goes by its own name alone in messages; any other, or one whose name part
    // is empty, goes by its whole text.
    if (const auto name = split_plugin_command(command); name && !name->name.empty())
        return name->name;
    return command;
}

Error invalid_arg(const Invocation& call, std::string_view key, std::string_view error)
{
    return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command_label(call.command)) +
                 "`: " + std::string(error)};
}

// The pointer leads into `call.args`, so it is good only while `call` lives unchanged. A member
// that is null counts as present here; refusing it by its type is left to the caller.
Result<const Json*> required_arg(const Invocation& call, std::string_view key)
{
    const std::string label(command_label(call.command));
    if (!std::holds_alternative<Json>(call.args))
        return invalid_arg(call,
                           key,
                           "command " + label + " expected a value for key " + std::string(key) +
                               " but the IPC call used a bytes payload");
    if (const Json* value = optional_arg(call, key))
        return value;
    return missing_arg(call, key);
}

Error missing_arg(const Invocation& call, std::string_view key)
{
    return invalid_arg(
        call, key, "command " + std::string(command_label(call.command)) + " missing required key " + std::string(key));
}

const Json* optional_arg(const Invocation& call, std::string_view key)
{
    const Json* args = std::get_if<Json>(&call.args);
    // Arguments that are not an object have no members, so required_arg reports them as a missing
    // key.
    if (!args || !args->is_object())
        return nullptr;
    const auto found = args->find(key);
    return found == args->end() ? nullptr : &*found;
}

Result<std::string> string_arg(const Invocation& call, std::string_view key, std::string_view expected)
{
    HULL_TRY(value, required_arg(call, key));
    if (!value->is_string())
        return invalid_arg(call, key, invalid_type(*value, expected));
    return value->get<std::string>();
}

Result<std::optional<std::string>> optional_string_arg(const Invocation& call, std::string_view key)
{
    // A missing member and null both mean "not given"; a bytes payload is still an error, since it
    // cannot carry named arguments at all.
    if (std::holds_alternative<Json>(call.args)) {
        const Json* value = optional_arg(call, key);
        if (!value || value->is_null())
            return std::optional<std::string>();
    }
    // Reached with a value that is not null, or with a bytes payload, for which required_arg
    // inside string_arg words the error.
    HULL_TRY(value, string_arg(call, key));
    return std::optional<std::string>(std::move(value));
}

Result<std::vector<std::string>> string_list_arg(const Invocation& call, std::string_view key)
{
    HULL_TRY(list, required_arg(call, key));
    if (!list->is_array())
        return invalid_arg(call, key, invalid_type(*list, "a sequence"));
    std::vector<std::string> out;
    out.reserve(list->size());
    for (const Json& item : *list) {
        if (!item.is_string())
            return invalid_arg(call, key, invalid_type(item, "a string"));
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<std::uint32_t> u32_arg(const Invocation& call, std::string_view key)
{
    HULL_TRY(number, required_arg(call, key));
    // Type and range fail apart: 3.0 is a floating point value and gives "invalid type", while -1
    // and 4294967296 are integers and give "invalid value" below.
    if (!number->is_number_integer())
        return invalid_arg(call, key, invalid_type(*number, "u32"));
    if (const auto in_range = whole_number(*number, std::numeric_limits<std::uint32_t>::max()))
        return static_cast<std::uint32_t>(*in_range);
    return invalid_arg(call, key, "invalid value: " + describe_json_value(*number) + ", expected u32");
}

std::optional<std::uint64_t> whole_number(const Json& value, std::uint64_t most)
{
    std::uint64_t number = 0;
    // JSON integers come in two stored forms. The unsigned one is tested first, because a number
    // above 2^63 - 1 would not fit the signed read below.
    if (value.is_number_unsigned())
        number = value.get<std::uint64_t>();
    else if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        number = static_cast<std::uint64_t>(value.get<std::int64_t>());
    else
        return std::nullopt;
    return number <= most ? std::optional(number) : std::nullopt;
}

// Counts the items without looking at them: [1, 300] gives 2, though byte_items refuses it.
std::optional<std::uint64_t> byte_list_size(const Json& value)
{
    if (value.is_binary())
        return value.get_binary().size();
    if (value.is_array())
        return value.size();
    return std::nullopt;
}

Result<Bytes> byte_items(const Invocation& call, std::string_view key, const Json& list)
{
    if (list.is_binary())
        return Bytes(list.get_binary());
    Bytes bytes;
    bytes.reserve(list.size());
    for (const Json& item : list) {
        const auto byte = whole_number(item, 255);
        // Earlier items each added one byte, so bytes.size() is the index of this one: [1, 2, 300]
        // reports item 2.
        if (!byte)
            return invalid_arg(call,
                               key,
                               "item " + std::to_string(bytes.size()) + " is " + describe_json_value(item) +
                                   ", not a byte (a whole number from 0 to 255)");
        bytes.push_back(static_cast<std::uint8_t>(*byte));
    }
    return bytes;
}

Result<double> f64_arg(const Invocation& call, std::string_view key)
{
    HULL_TRY(number, required_arg(call, key));
    if (!number->is_number())
        return invalid_arg(call, key, invalid_type(*number, "f64"));
    // Integers are accepted too; past 2^53 the conversion may round.
    return number->get<double>();
}

std::string describe_json_value(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
        return "floating point `" + shortest_number_text(value.get<double>()) + "`";
    case Json::value_t::string:
        // dump adds the quotes and escapes; the replace handler keeps invalid UTF-8 in the string
        // from throwing while an error is being worded.
        return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
        return "sequence";
    case Json::value_t::object:
        return "map";
    case Json::value_t::binary:
        return "byte array";
    case Json::value_t::discarded:
        break;
    }
    return "unknown value";
}

std::string shortest_number_text(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    // std::to_chars without a precision gives the shortest digits that read back to the same double,
    // here as "[-]d[.ddd]e±XX"; only the layout is ours.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const auto e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    std::string out;
    if (mantissa.starts_with('-')) {
        out = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.')
            digits.push_back(c);
    }
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

    // The value is 0.d1d2...dk times 10^point, with k digits.
    const int k = static_cast<int>(digits.size());
    // The decimal point falls after this many digits: 12.5 is written 1.25e+01, so the digits are
    // "125", the exponent is 1 and `point` is 2.
    const int point = exponent + 1;
    // Whole numbers: 1500 has the digits "15" and point 4, so two zeros follow. Up to 21 places
    // are written out; 1e21 has point 22 and falls through to the exponent form.
    if (k <= point && point <= 21) {
        out += digits + std::string(static_cast<std::size_t>(point - k), '0');
    } else if (0 < point && point <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    } else if (-6 < point && point <= 0) {
        // 0.001 has point -2, which puts two zeros after "0.". 1e-6 has point -5 and is still
        // written this way; 1e-7 has point -6 and takes the exponent form.
        out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1)
            out += "." + digits.substr(1);
        out += "e" + std::to_string(point - 1);
    }
    return out;
}

} // namespace hull
