#include "hull/bridge/message.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using hull::Bytes;
using hull::Json;

// What a test expects to read from a message: dropped (with no envelope), or the envelope members and
// either the command or the rejection text.
struct Expected {
    bool readable = true;
    std::optional<std::string> key = "k";
    std::optional<std::uint64_t> callback = 1;
    std::optional<std::uint64_t> error = 2;
    std::string command_or_rejection;
};

void check(std::string_view text, const Expected& expected)
{
    SCOPED_TRACE(std::string(text.substr(0, 200)));
    const auto parsed = hull::parse_message(text);
    ASSERT_EQ(parsed.ok(), expected.readable) << (parsed ? "" : parsed.error());
    if (!parsed)
        return;
    EXPECT_EQ(parsed.value().key, expected.key);
    EXPECT_EQ(parsed.value().callback, expected.callback);
    EXPECT_EQ(parsed.value().error, expected.error);
    const auto& call = parsed.value().call;
    EXPECT_EQ(call ? call.value().command : call.error(), expected.command_or_rejection);
}

Expected call(std::string command) { return Expected{.command_or_rejection = std::move(command)}; }
Expected rejected(std::string reason) { return Expected{.command_or_rejection = "invalid command message: " + reason}; }

TEST(ParseMessage, ReadsTheEnvelopeEvenWhenTheCallIsBroken)
{
    struct Case {
        std::string text;
        Expected expected;
    };
    const std::vector<Case> cases{
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","payload":{"name":"x"}})", call("greet")},
        {R"({"payload":null,"key":"k","error":2,"callback":1,"cmd":"plugin:window|close"})",
         call("plugin:window|close")},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","bytes":"AAE="})", call("greet")},
        // Which members are broken decides whether the gate can answer.
        {R"({"cmd":"greet","callback":1,"error":2,"payload":{}})",
         {.key = std::nullopt, .command_or_rejection = "greet"}},
        {R"({"cmd":"greet","callback":1,"error":2,"key":7,"payload":{}})",
         {.key = std::nullopt, .command_or_rejection = "greet"}},
        {R"({"cmd":"greet","callback":1,"error":2,"key":["k"],"payload":{}})",
         {.key = std::nullopt, .command_or_rejection = "greet"}},
        {R"({"cmd":"greet","callback":-1,"error":2.5,"key":"k","payload":{}})",
         {.callback = std::nullopt, .error = std::nullopt, .command_or_rejection = "greet"}},
        {R"({"cmd":"greet","callback":"1","error":{},"key":"k","payload":{}})",
         {.callback = std::nullopt, .error = std::nullopt, .command_or_rejection = "greet"}},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"wrong","key":"k","payload":{}})", call("greet")},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","key":null,"payload":{}})",
         {.key = std::nullopt, .command_or_rejection = "greet"}},
        {R"({"cmd":"greet","callback":1,"error":2,"payload":{"key":"k","callback":9}})",
         {.key = std::nullopt, .command_or_rejection = "greet"}},
        {R"({"cmd":5,"callback":1,"error":2,"key":"k","payload":{}})",
         rejected("`cmd` must be a string, found integer `5`")},
        {R"({"cmd":null,"callback":1,"error":2,"key":"k","payload":{}})",
         rejected("`cmd` must be a string, found null")},
        {R"({"callback":1,"error":2,"key":"k","payload":{}})", rejected("`cmd` is missing")},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k"})", rejected("`payload` is missing")},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","payload":{},"bytes":""})",
         rejected("it carries both `payload` and `bytes`")},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","bytes":[1,2]})",
         rejected("`bytes` must be a base64 string, found sequence")},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","bytes":"AAE"})", rejected("`bytes` is not valid base64")},
        // Text that is not valid: the envelope is still read from a repaired copy, the call is refused.
        {"{\"cmd\":\"greet\",\"callback\":1,\"error\":2,\"key\":\"k\",\"payload\":{\"name\":\"\xC3\x28\"}}",
         rejected("it is not valid UTF-8")},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","payload":{"name":"\ud800"}})",
         rejected("a string in it holds an unpaired UTF-16 surrogate")},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","payload":{"name":"\udc00\ud800x"}})",
         rejected("a string in it holds an unpaired UTF-16 surrogate")},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","payload":{"name":"\ud83d\ude00 \\ud800"}})",
         call("greet")},
        // Not a call object at all: nothing can be answered.
        {"", {.readable = false}},
        {"not json", {.readable = false}},
        {R"({"cmd":"greet","key":"k")", {.readable = false}},
        {R"({"cmd":"greet"} trailing)", {.readable = false}},
        {R"(["greet","k"])", {.readable = false}},
        {R"("{\"cmd\":\"greet\"}")", {.readable = false}},
        {"42", {.readable = false}},
        {"null", {.readable = false}},
        {"{\"cmd\":\"gr\xFF\"", {.readable = false}},
    };
    for (const Case& c : cases)
        check(c.text, c.expected);
}

TEST(ParseMessage, CarriesArgumentsAndBytesUnchanged)
{
    const auto json = hull::parse_message(
        R"({"cmd":"c","callback":1,"error":2,"key":"k","payload":{"name":"\ud83d\ude00","n":[1.5,null]}})");
    ASSERT_TRUE(json && json.value().call);
    EXPECT_EQ(std::get<Json>(json.value().call.value().payload),
              Json::parse(R"({"name":"\ud83d\ude00","n":[1.5,null]})"));

    const auto bytes = hull::parse_message(R"({"cmd":"c","callback":1,"error":2,"key":"k","bytes":"AP8Q"})");
    ASSERT_TRUE(bytes && bytes.value().call);
    EXPECT_EQ(std::get<Bytes>(bytes.value().call.value().payload), (Bytes{0x00, 0xFF, 0x10}));
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseMessage, RefusesDeepNestingWithoutRecursing)
{
    const auto message = [](std::string payload, bool key_first) {
        const std::string envelope = R"("cmd":"greet","callback":1,"error":2,"key":"k")";
        return key_first ? "{" + envelope + ",\"payload\":" + payload + "}"
                         : "{\"payload\":" + payload + "," + envelope + "}";
    };
    // The call object is level 1, so its payload may nest 127 levels.
    check(message(nested(hull::max_message_depth - 1), true), call("greet"));
    check(message(nested(hull::max_message_depth), true), rejected("it is nested deeper than 128 levels"));
    // A million levels: read without deep recursion, and the envelope after it is still found.
    check(message(nested(1'000'000), false), rejected("it is nested deeper than 128 levels"));
    const std::string objects = [] {
        std::string text;
        for (int i = 0; i < 100'000; ++i)
            text += "{\"a\":";
        return text + "1" + std::string(100'000, '}');
    }();
    check(message(objects, true), rejected("it is nested deeper than 128 levels"));
    // Unbalanced depth is simply not JSON.
    check(std::string(1'000'000, '['), {.readable = false});
}

TEST(ParseMessage, TakesLargeMessages)
{
    const std::string name(1024 * 1024, 'x');
    const auto parsed =
        hull::parse_message(R"({"cmd":"greet","callback":1,"error":2,"key":"k","payload":{"name":")" + name + "\"}}");
    ASSERT_TRUE(parsed && parsed.value().call);
    EXPECT_EQ(std::get<Json>(parsed.value().call.value().payload)["name"].get_ref<const std::string&>().size(),
              name.size());
}

TEST(Base64Decode, AcceptsExactlyWhatAnEncoderWrites)
{
    struct Case {
        std::string_view text;
        std::optional<Bytes> bytes;
    };
    const std::vector<Case> cases{
        {"", Bytes{}},
        {"AA==", Bytes{0x00}},
        {"AAE=", Bytes{0x00, 0x01}},
        {"AAEC", Bytes{0x00, 0x01, 0x02}},
        {"/+8=", Bytes{0xFF, 0xEF}},
        {"aGVsbG8gd29ybGQ=", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"A", std::nullopt},
        {"AAE", std::nullopt}, // padding left out
        {"AA=", std::nullopt},
        {"A===", std::nullopt},
        {"====", std::nullopt},
        {"AB==", std::nullopt}, // bits after the last byte set
        {"AAF=", std::nullopt},
        {"AB=C", std::nullopt},
        {"AA==AA==", std::nullopt},
        {"AA ==", std::nullopt},
        {"AA-_", std::nullopt}, // the URL alphabet is not this one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(hull::base64_decode(c.text), c.bytes);
    }
}

TEST(EncodeAnswer, WritesOkAndValueAndNeverFailsOnBrokenText)
{
    EXPECT_EQ(hull::encode_answer({true, "Hello"}), R"({"ok":true,"value":"Hello"})");
    EXPECT_EQ(hull::encode_answer({false, "Command x not found"}), R"({"ok":false,"value":"Command x not found"})");
    EXPECT_EQ(hull::encode_answer({true, nullptr}), R"({"ok":true,"value":null})");
    EXPECT_EQ(hull::encode_answer({false, "bad \xFF byte"}), "{\"ok\":false,\"value\":\"bad \xEF\xBF\xBD byte\"}");
}

} // namespace
