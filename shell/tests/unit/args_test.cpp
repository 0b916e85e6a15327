/*
 * Checks the functions that read one named argument out of a call's payload, and above all the
 * exact error texts they produce. A call is built by with_args without any bridge, a reader takes
 * it with a key, and the result is either a value or a text that starts with the argument and the
 * command. Numbers inside those texts have their own formatter, which is tested first. The last
 * test puts all the readers behind one function type so that a single table can compare their
 * wording.
 */
#include "hull/bridge/args.hpp"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using hull::Json;

TEST(ShortestNumberText, WritesTheShortestTextThatReadsBack)
{
    // For reference, nlohmann's dump writes 1.0 as "1.0", 1e300 as "1e+300" and -0.0 as "-0.0"; the
    // invalid-type texts follow script engines instead, without the "+" and the ".0".
    struct Case {
        double value;
        std::string_view text;
    };
    // Plain digits are expected from 1e-6 up to just below 1e21, and an exponent outside that
    // range: 1e20 is written out with its twenty zeros, 1e21 stays `1e21`, and 1e-7 is the first
    // power of ten below the range. 0.30000000000000004 keeps all its digits because a shorter
    // text would read back as a different double.
    const std::vector<Case> cases{
        {1.0, "1"},
        {2.0, "2"},
        {100.0, "100"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.30000000000000004, "0.30000000000000004"},
        {123.456, "123.456"},
        {0.0, "0"},
        {-0.0, "-0"},
        {1e300, "1e300"},
        {1e21, "1e21"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {-2.5e300, "-2.5e300"},
        {1e-6, "0.000001"},
        {1.2345e-5, "0.000012345"},
        {1e-7, "1e-7"},
        {2.5e-10, "2.5e-10"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const std::string text = hull::shortest_number_text(c.value);
        EXPECT_EQ(text, c.text);
        // Infinities and NaN are left out of the read-back check, since NaN compares unequal even
        // to itself.
        if (std::isfinite(c.value)) {
            const double back = std::strtod(text.c_str(), nullptr);
            EXPECT_EQ(back, c.value);
            // 0.0 and -0.0 compare equal, so the comparison above would accept a lost minus sign;
            // the sign bit tells `0` from `-0`.
            EXPECT_EQ(std::signbit(back), std::signbit(c.value));
        }
    }
}

// Builds the call a reader would receive. The caller is the window `main` with an empty address,
// which is enough here because no expected text mentions the caller.
hull::Invocation with_args(std::string command, hull::Payload args)
{
    return hull::Invocation{std::move(command), std::move(args), {"main", "main", ""}};
}

TEST(Args, NamePluginCommandsByTheirOwnName)
{
    // Error texts use the part after the `|`, so `plugin:opener|open_url` appears as `open_url`. A
    // name without a `|` is its own label, even when it starts with `plugin:`.
    const auto url = hull::string_arg(with_args("plugin:opener|open_url", Json::object()), "url");
    EXPECT_EQ(url.error(), "invalid args `url` for command `open_url`: command open_url missing required key url");
    EXPECT_EQ(hull::command_label("plugin:window"), "plugin:window");
    EXPECT_EQ(hull::command_label("greet"), "greet");
}

TEST(Args, ReadOptionalListAndNumberArguments)
{
    // `big` is 2^32, one more than a u32 can hold, and `f` is written as 1.0 so that the JSON
    // parser stores it as floating point.
    const auto call = with_args("plugin:x|y", Json::parse(R"({"s":"a","n":null,"l":["a","b"],"bad":["a",5],
                                                              "id":7,"big":4294967296,"neg":-1,"f":1.0})"));
    // For an optional argument null and a missing key both mean no value, but a value of another
    // type is still an error.
    EXPECT_EQ(hull::optional_string_arg(call, "s").value(), std::optional<std::string>("a"));
    EXPECT_EQ(hull::optional_string_arg(call, "n").value(), std::nullopt);
    EXPECT_EQ(hull::optional_string_arg(call, "absent").value(), std::nullopt);
    EXPECT_EQ(hull::optional_string_arg(call, "id").error(),
              "invalid args `id` for command `y`: invalid type: integer `7`, expected a string");
    // A bytes payload has no keys at all, and that is reported even for an optional argument
    // instead of being taken as absent.
    EXPECT_EQ(hull::optional_string_arg(with_args("plugin:x|y", hull::Bytes{1}), "s").error(),
              "invalid args `s` for command `y`: command y expected a value for key s but the IPC call used a "
              "bytes payload");

    EXPECT_EQ(hull::string_list_arg(call, "l").value(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(hull::string_list_arg(call, "s").error(),
              "invalid args `s` for command `y`: invalid type: string \"a\", expected a sequence");
    // The text describes the element that does not fit, here the 5, but names the argument that
    // holds the list.
    EXPECT_EQ(hull::string_list_arg(call, "bad").error(),
              "invalid args `bad` for command `y`: invalid type: integer `5`, expected a string");

    EXPECT_EQ(hull::u32_arg(call, "id").value(), 7u);
    // An integer outside the u32 range is an invalid value, whereas a number of another kind is an
    // invalid type.
    EXPECT_EQ(hull::u32_arg(call, "big").error(),
              "invalid args `big` for command `y`: invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(hull::u32_arg(call, "neg").error(),
              "invalid args `neg` for command `y`: invalid value: integer `-1`, expected u32");
    // The value would fit, but a floating point number is refused by its type. It is printed as
    // `1`, the form shortest_number_text gives for 1.0.
    EXPECT_EQ(hull::u32_arg(call, "f").error(),
              "invalid args `f` for command `y`: invalid type: floating point `1`, expected u32");
}

// Each reader's error for a missing key, a value of the wrong type and a bytes payload: the texts
// page script receives, all wrapped the same way.
TEST(Args, ReadersWordEveryArgumentErrorTheSameWay)
{
    using Reader = std::function<std::string(const hull::Invocation&)>;
    // The readers return different result types, so each is reduced to its error text, or `(no
    // error)` on success. The reader is captured by value because the returned function outlives
    // this call.
    const auto error_of = [](auto read) -> Reader {
        return [read](const hull::Invocation& call) {
            const auto result = read(call);
            return result ? std::string("(no error)") : result.error();
        };
    };
    const Reader string = error_of([](const hull::Invocation& c) { return hull::string_arg(c, "k"); });
    const Reader optional_string =
        error_of([](const hull::Invocation& c) { return hull::optional_string_arg(c, "k"); });
    const Reader string_list = error_of([](const hull::Invocation& c) { return hull::string_list_arg(c, "k"); });
    const Reader u32 = error_of([](const hull::Invocation& c) { return hull::u32_arg(c, "k"); });
    const Reader f64 = error_of([](const hull::Invocation& c) { return hull::f64_arg(c, "k"); });

    const std::string prefix = "invalid args `k` for command `run`: ";
    const std::string missing = prefix + "command run missing required key k";
    const std::string bytes = prefix + "command run expected a value for key k but the IPC call used a bytes payload";
    struct Case {
        std::string_view reader_name;
        // A reference to one of the readers above, which must therefore outlive the table.
        const Reader& reader;
        hull::Payload args;
        std::string error;
    };
    // An array payload has no keys and so gives the missing-key text. The numeric readers differ:
    // f64 takes the integer 3, while u32 refuses 2.5. An empty bytes payload counts as bytes, not
    // as a missing key.
    const std::vector<Case> cases{
        {"string", string, Json::object(), missing},
        {"string", string, Json::array(), missing},
        {"string", string, Json{{"k", true}}, prefix + "invalid type: boolean `true`, expected a string"},
        {"string", string, Json{{"k", nullptr}}, prefix + "invalid type: null, expected a string"},
        {"string", string, hull::Bytes{1}, bytes},
        {"optional string", optional_string, Json::object(), "(no error)"},
        {"optional string", optional_string, Json{{"k", nullptr}}, "(no error)"},
        {"optional string", optional_string, Json{{"k", 2}}, prefix + "invalid type: integer `2`, expected a string"},
        {"optional string", optional_string, hull::Bytes{1}, bytes},
        {"string list", string_list, Json::object(), missing},
        {"string list", string_list, Json{{"k", Json::object()}}, prefix + "invalid type: map, expected a sequence"},
        {"string list", string_list, Json{{"k", {"a", nullptr}}}, prefix + "invalid type: null, expected a string"},
        {"string list", string_list, hull::Bytes{}, bytes},
        {"u32", u32, Json::object(), missing},
        {"u32", u32, Json{{"k", "1"}}, prefix + "invalid type: string \"1\", expected u32"},
        {"u32", u32, Json{{"k", 2.5}}, prefix + "invalid type: floating point `2.5`, expected u32"},
        {"u32", u32, Json{{"k", -3}}, prefix + "invalid value: integer `-3`, expected u32"},
        {"u32", u32, hull::Bytes{1}, bytes},
        {"f64", f64, Json::object(), missing},
        {"f64", f64, Json{{"k", "1.5"}}, prefix + "invalid type: string \"1.5\", expected f64"},
        {"f64", f64, Json{{"k", Json::array()}}, prefix + "invalid type: sequence, expected f64"},
        {"f64", f64, Json{{"k", 3}}, "(no error)"},
        {"f64", f64, hull::Bytes{1}, bytes},
    };
    for (const Case& c : cases) {
        // std::get throws when the payload holds bytes, so the alternative is checked before the
        // JSON is written into the trace.
        const std::string args = std::holds_alternative<Json>(c.args) ? std::get<Json>(c.args).dump() : "bytes";
        SCOPED_TRACE(std::string(c.reader_name) + " " + args);
        EXPECT_EQ(c.reader(with_args("plugin:x|run", c.args)), c.error);
    }
    // A complaint worded by the caller gets the same wrapping as the readers' own errors.
    EXPECT_EQ(hull::invalid_arg(with_args("greet", Json::object()), "name", "too long").message,
              "invalid args `name` for command `greet`: too long");
}

} // namespace
