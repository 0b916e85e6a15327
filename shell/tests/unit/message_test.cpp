/*
 * Feeds literal message texts and byte items to `hull::parse_message` and compares what comes
 * back, then does the reverse for `hull::encode_answer`. Parsing yields two nested results: the
 * outer one says whether an envelope (`key`, `callback`, `error`) could be read, and the `call`
 * inside it holds either the command with its payload or a rejection. `check` walks both layers
 * against an `Expected`, so a case may refuse the call and still demand the envelope needed to
 * answer it. The encoding tests look at the text and at the items lifted out of it, which the text
 * names by index.
 */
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
    // The defaults match the usual envelope of the texts below, key `k`, callback 1, error 2, so a
    // case spells out just the members that differ.
    std::optional<std::string> key = "k";
    std::optional<std::uint64_t> callback = 1;
    std::optional<std::uint64_t> error = 2;
    std::string command_or_rejection;
};

// Compares one parse with `expected`. A failing ASSERT in here leaves just this function, so the
// caller goes on with its next case.
void check(std::string_view text, const Expected& expected, hull::ByteItems bytes = {})
{
    SCOPED_TRACE(std::string(text.substr(0, 200)));
    const auto parsed = hull::parse_message(text, std::move(bytes));
    ASSERT_EQ(parsed.ok(), expected.readable) << (parsed ? "" : parsed.error());
    if (!parsed)
        return;
    EXPECT_EQ(parsed.value().key, expected.key);
    EXPECT_EQ(parsed.value().callback, expected.callback);
    EXPECT_EQ(parsed.value().error, expected.error);
    const auto& call = parsed.value().call;
    // One field serves both outcomes. The rejection texts begin with `invalid command message: `,
    // which none of the commands expected here does, so one can't pass for the other.
    EXPECT_EQ(call ? call.value().command : call.error(), expected.command_or_rejection);
}

Expected call(std::string command) { return Expected{.command_or_rejection = std::move(command)}; }
Expected rejected(std::string reason) { return Expected{.command_or_rejection = "invalid command message: " + reason}; }

// Shows that each envelope member stands or falls by itself: a numeric `key`, a negative
// `callback` or a fractional `error` reads as absent while the command still parses. With `key`
// given twice the last one counts, so `wrong` then `k` yields `k`, and `k` then null yields no
// key. Members of the same name inside `payload` aren't taken for the envelope's.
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
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","bytes":0})",
         rejected("`bytes` names no byte item of the message, found integer `0`")},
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
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","payload":{},"bytes":0})",
         rejected("it carries both `payload` and `bytes`")},
        {R"({"cmd":"greet","callback":1,"error":2,"key":"k","bytes":"AAE="})",
         rejected("`bytes` names no byte item of the message, found string \"AAE=\"")},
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

TEST(ParseMessage, CarriesArgumentsUnchanged)
{
    const auto json = hull::parse_message(
        R"({"cmd":"c","callback":1,"error":2,"key":"k","payload":{"name":"\ud83d\ude00","n":[1.5,null]}})");
    ASSERT_TRUE(json && json.value().call);
    // `std::get` throws when the payload holds the other alternative, so this also proves that
    // JSON, not bytes, arrived. Comparing parsed values leaves spelling aside: the escaped pair
    // equals its decoded character.
    EXPECT_EQ(std::get<Json>(json.value().call.value().payload),
              Json::parse(R"({"name":"\ud83d\ude00","n":[1.5,null]})"));
}

// Fills in the posted totals that go with the list: `{{9}, {0x00, 0xFF, 0x10}}` gives a count of 2
// and a size of 4. The list is moved last, because the loop still reads it.
hull::ByteItems items(std::vector<Bytes> list)
{
    hull::ByteItems bytes;
    bytes.posted_count = list.size();
    for (const Bytes& item : list)
        bytes.posted_size += item.size();
    bytes.items = std::move(list);
    return bytes;
}

TEST(ParseMessage, PutsByteItemsWhereTheTextNamesThem)
{
    const std::string envelope = R"("cmd":"c","callback":1,"error":2,"key":"k")";
    // Index 1 picks the second item as the entire payload; item 0 is left unnamed, which isn't an
    // error.
    const auto whole = hull::parse_message("{" + envelope + R"(,"bytes":1})", items({{9}, {0x00, 0xFF, 0x10}}));
    ASSERT_TRUE(whole && whole.value().call);
    EXPECT_EQ(std::get<Bytes>(whole.value().call.value().payload), (Bytes{0x00, 0xFF, 0x10}));

    // An object is swapped for an item when `__hull_bytes__` is its sole member. The last one in
    // `list` has a second member, so it stays an ordinary object and doesn't count as naming item
    // 0 again.
    const auto inside = hull::parse_message(
        "{" + envelope + R"(,"payload":{"rgba":{"__hull_bytes__":1},"list":[{"__hull_bytes__":0},)" +
            R"({"__hull_bytes__":0,"other":1}]}})",
        items({{7}, {1, 2}}));
    ASSERT_TRUE(inside && inside.value().call) << (inside ? inside.value().call.error() : inside.error());
    // JSON text can't write a binary value, so nulls hold the two places until the lines below
    // fill them.
    Json expected = Json::parse(R"({"rgba":null,"list":[null,{"__hull_bytes__":0,"other":1}]})");
    expected["rgba"] = Json::binary(Bytes{1, 2});
    expected["list"][0] = Json::binary(Bytes{7});
    EXPECT_EQ(std::get<Json>(inside.value().call.value().payload), expected);

    // Each item stands in one place only, and only items that were posted can be named.
    const std::string broken = "`__hull_bytes__` names no byte item of the message, or one named before";
    // Naming item 0 takes it, so the second naming finds nothing, although the index is in range.
    check("{" + envelope + R"(,"payload":[{"__hull_bytes__":0},{"__hull_bytes__":0}]})",
          {.command_or_rejection = "invalid command message: " + broken},
          items({{1}}));
    check("{" + envelope + R"(,"payload":[{"__hull_bytes__":1}]})",
          {.command_or_rejection = "invalid command message: " + broken},
          items({{1}}));
    // An index written as a string is refused, not left in the payload as an ordinary object.
    check("{" + envelope + R"(,"payload":[{"__hull_bytes__":"0"}]})",
          {.command_or_rejection = "invalid command message: " + broken},
          items({{1}}));
    // The clash of the two members is what gets reported, even though item 0 is also named twice.
    check("{" + envelope + R"(,"bytes":0,"payload":[{"__hull_bytes__":0}]})",
          {.command_or_rejection = "invalid command message: it carries both `payload` and `bytes`"},
          items({{1}}));
}

TEST(ParseMessage, RefusesAMessageLargerThanOneMayBeButStillReadsItsEnvelope)
{
    const std::string envelope = R"({"cmd":"greet","callback":1,"error":2,"key":"k","payload":{"name":")";
    // The 3 stands for the closing quote and two braces: envelope, filler and these come to
    // exactly 16777216 bytes, the largest text that passes. The second check adds one `x` and is
    // refused at 16777217.
    const std::string fits(hull::max_message_text_bytes - envelope.size() - 3, 'x');
    check(envelope + fits + "\"}}", call("greet"));
    check(envelope + fits + "x\"}}",
          rejected("its text is 16777217 bytes, more than the 16777216 one message may hold"));

    // The backend leaves out items that are too many or too large, and says how many and how large.
    hull::ByteItems many;
    // Just the count is raised, to 65537, while `items` stays empty. The limit is judged by what
    // was posted, and this reason is given before the one for `bytes` naming an absent item.
    many.posted_count = hull::max_message_items + 1;
    check(R"({"cmd":"greet","callback":1,"error":2,"key":"k","bytes":0})",
          rejected("it carries 65537 byte items, more than the 65536 one message may carry"),
          many);
    hull::ByteItems oversized;
    // 67108865 bytes are claimed with a count of 0 and no items, so the size limit is tested apart
    // from the count limit.
    oversized.posted_size = hull::max_message_item_bytes + 1;
    check(R"({"cmd":"greet","callback":1,"error":2,"key":"k","bytes":0})",
          rejected("its byte items hold 67108865 bytes, more than the 67108864 one message may hold"),
          oversized);
}

TEST(ParseMessage, RefusesAMessageWhoseParkedItemCouldNotBeHad)
{
    // The backend names why an item the message names by token was not there for it.
    hull::ByteItems missing = items({{1}});
    // Item 0 is present and correctly named, so the refusal can come from `fault` alone, whose
    // text becomes the reason.
    missing.fault = "a byte item it names is not waiting for this page";
    check(R"({"cmd":"greet","callback":1,"error":2,"key":"k","bytes":0})",
          rejected("a byte item it names is not waiting for this page"),
          missing);
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseMessage, RefusesDeepNestingWithoutRecursing)
{
    // With `key_first` false the payload precedes the envelope, so the reader has to get past the
    // whole nesting before it meets `cmd`, `callback`, `error` and `key`.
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
    // Objects count towards the depth like arrays. These 100,000 levels take 600,001 characters,
    // far below the text limit, so depth alone can be the reason.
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

TEST(EncodeAnswer, WritesOkAndValueAndNeverFailsOnBrokenText)
{
    struct Case {
        bool ok;
        const char* value; // a string, or null for JSON null
        std::string text;
    };
    // The stray `\xFF` comes out as EF BF BD, the UTF-8 form of the replacement character U+FFFD,
    // so the answer stays valid text.
    const Case cases[] = {
        {true, "Hello", R"({"ok":true,"value":"Hello"})"},
        {false, "Command x not found", R"({"ok":false,"value":"Command x not found"})"},
        {true, nullptr, R"({"ok":true,"value":null})"},
        {false, "bad \xFF byte", "{\"ok\":false,\"value\":\"bad \xEF\xBF\xBD byte\"}"},
    };
    for (const Case& c : cases) {
        const hull::EncodedAnswer encoded = hull::encode_answer({c.ok, c.value ? Json(c.value) : Json(nullptr)});
        EXPECT_EQ(encoded.text, c.text);
        EXPECT_TRUE(encoded.items.empty());
    }
}

TEST(EncodeAnswer, SendsBytesAsItemsWhereverTheyStand)
{
    Json value = Json::object();
    value["pixels"] = Json::binary(Bytes{1, 2, 3});
    // An empty byte value becomes an item too, while the plain 5 beside it stays in the text.
    value["list"] = Json::array({Json::binary(Bytes{}), 5});
    const hull::EncodedAnswer top = hull::encode_answer({true, Json::binary(Bytes{0xFF})});
    EXPECT_EQ(top.text, R"({"ok":true,"value":{"__hull_bytes__":0}})");
    ASSERT_EQ(top.items.size(), 1u);
    EXPECT_EQ(*top.items[0], Bytes{0xFF});

    const hull::EncodedAnswer nested = hull::encode_answer({true, value});
    // Every item is named once, and names the bytes that stood there.
    const Json back = Json::parse(nested.text)["value"];
    ASSERT_EQ(nested.items.size(), 2u);
    // The index is read back from the text, so the test holds whichever of the two items is
    // numbered 0.
    EXPECT_EQ(*nested.items.at(back["pixels"]["__hull_bytes__"].get<std::size_t>()), (Bytes{1, 2, 3}));
    EXPECT_EQ(*nested.items.at(back["list"][0]["__hull_bytes__"].get<std::size_t>()), Bytes{});
    EXPECT_EQ(back["list"][1], 5);

    // Lent bytes come first, as the value names them, and are the lender's own, not a copy.
    const hull::SharedBytes pixels = hull::shared_bytes(Bytes{9, 8});
    // The value already names the lent `pixels` as 0 by hand, so the binary beside it, lifted out
    // while encoding, has to be numbered 1.
    hull::Answer lent{true, Json::array({Json::object({{"__hull_bytes__", 0}}), Json::binary(Bytes{7})}), {pixels}};
    const hull::EncodedAnswer both = hull::encode_answer(std::move(lent));
    EXPECT_EQ(both.text, R"({"ok":true,"value":[{"__hull_bytes__":0},{"__hull_bytes__":1}]})");
    ASSERT_EQ(both.items.size(), 2u);
    // The handles themselves are compared, not the bytes behind them, which is how a copy would
    // show.
    EXPECT_EQ(both.items[0], pixels);
    EXPECT_EQ(*both.items[1], Bytes{7});
}

} // namespace
