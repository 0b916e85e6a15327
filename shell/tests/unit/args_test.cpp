#include "hull/bridge/args.hpp"

#include <cmath>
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
        if (std::isfinite(c.value)) {
            const double back = std::strtod(text.c_str(), nullptr);
            EXPECT_EQ(back, c.value);
            EXPECT_EQ(std::signbit(back), std::signbit(c.value));
        }
    }
}

hull::Invocation with_args(std::string command, hull::Payload args)
{
    return hull::Invocation{std::move(command), std::move(args), {"main", "main", ""}};
}

TEST(Args, NamePluginCommandsByTheirOwnName)
{
    const auto url = hull::string_arg(with_args("plugin:opener|open_url", Json::object()), "url");
    EXPECT_EQ(url.error(), "invalid args `url` for command `open_url`: command open_url missing required key url");
    EXPECT_EQ(hull::command_label("plugin:window"), "plugin:window");
    EXPECT_EQ(hull::command_label("greet"), "greet");
}

TEST(Args, ReadOptionalListAndNumberArguments)
{
    const auto call = with_args("plugin:x|y", Json::parse(R"({"s":"a","n":null,"l":["a","b"],"bad":["a",5],
                                                              "id":7,"big":4294967296,"neg":-1,"f":1.0})"));
    EXPECT_EQ(hull::optional_string_arg(call, "s").value(), std::optional<std::string>("a"));
    EXPECT_EQ(hull::optional_string_arg(call, "n").value(), std::nullopt);
    EXPECT_EQ(hull::optional_string_arg(call, "absent").value(), std::nullopt);
    EXPECT_EQ(hull::optional_string_arg(call, "id").error(),
              "invalid args `id` for command `y`: invalid type: integer `7`, expected a string");
    EXPECT_EQ(hull::optional_string_arg(with_args("plugin:x|y", hull::Bytes{1}), "s").error(),
              "invalid args `s` for command `y`: command y expected a value for key s but the IPC call used a "
              "bytes payload");

    EXPECT_EQ(hull::string_list_arg(call, "l").value(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(hull::string_list_arg(call, "s").error(),
              "invalid args `s` for command `y`: invalid type: string \"a\", expected a sequence");
    EXPECT_EQ(hull::string_list_arg(call, "bad").error(),
              "invalid args `bad` for command `y`: invalid type: integer `5`, expected a string");

    EXPECT_EQ(hull::u32_arg(call, "id").value(), 7u);
    EXPECT_EQ(hull::u32_arg(call, "big").error(),
              "invalid args `big` for command `y`: invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(hull::u32_arg(call, "neg").error(),
              "invalid args `neg` for command `y`: invalid value: integer `-1`, expected u32");
    EXPECT_EQ(hull::u32_arg(call, "f").error(),
              "invalid args `f` for command `y`: invalid type: floating point `1`, expected u32");
}

} // namespace
