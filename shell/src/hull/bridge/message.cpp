#include "hull/bridge/message.hpp"

#include "hull/base/text.hpp"
#include "hull/bridge/args.hpp"

#include <exception>

namespace hull {
namespace {

constexpr std::string_view rejection_prefix = "invalid command message: ";

// The code unit of a "\uXXXX" escape starting at `at`, or -1 when there is none.
long escaped_unit(std::string_view text, std::size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hex_digit_value(text[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_high_surrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// JSON.stringify writes a string with an unpaired UTF-16 surrogate as a lone "\ud800" escape, which
// the JSON reader refuses outright. Replacing such escapes with "\ufffd" keeps the rest of the message
// readable, so the call can be answered instead of vanishing. Returns whether anything was replaced.
// A backslash only ever stands inside a string in valid JSON, so escapes are found without tracking
// where strings begin and end.
bool replace_lone_surrogates(std::string& text)
{
    if (text.find("\\u") == std::string::npos)
        return false;
    std::string out;
    out.reserve(text.size());
    bool replaced = false;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i++]);
            continue;
        }
        const long unit = escaped_unit(text, i);
        if (unit < 0) {
            out.append(text, i, 2); // "\n", "\\", ...: the escaped character is never an escape itself
            i += 2;
        } else if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(text, i + 6))) {
            out.append(text, i, 12);
            i += 12;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            out.append("\\ufffd");
            replaced = true;
            i += 6;
        } else {
            out.append(text, i, 6);
            i += 6;
        }
    }
    text = std::move(out);
    return replaced;
}

// One pass over the text that neither builds values nor recurses: nlohmann's event parser keeps its
// nesting on the heap. It measures the nesting and notes the envelope members, so that a message too
// deep to turn into values can still be answered.
class EnvelopeReader final : public nlohmann::json_sax<Json> {
public:
    enum class Member { other, key, callback, error, cmd };

    bool null() override { return value_seen(); }
    bool boolean(bool) override { return value_seen(); }
    bool number_integer(number_integer_t value) override
    {
        // nlohmann reports non-negative whole numbers as unsigned; this is a negative one.
        (void)value;
        return value_seen();
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (m_depth == 1) {
            if (m_member == Member::callback) {
                callback = value;
                return done_member();
            }
            if (m_member == Member::error) {
                error = value;
                return done_member();
            }
        }
        return value_seen();
    }
    bool number_float(number_float_t, const string_t&) override { return value_seen(); }
    bool string(string_t& value) override
    {
        if (m_depth == 1 && m_member == Member::key) {
            invoke_key = std::move(value);
            return done_member();
        }
        return value_seen();
    }
    bool binary(binary_t&) override { return value_seen(); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        if (m_depth == 0)
            top_level_is_object = false;
        return open();
    }
    bool end_array() override { return close(); }
    bool key(string_t& name) override
    {
        if (m_depth == 1) {
            if (name == "key")
                m_member = Member::key;
            else if (name == "callback")
                m_member = Member::callback;
            else if (name == "error")
                m_member = Member::error;
            else
                m_member = Member::other;
        }
        return true;
    }
    // Only the position goes into the reason: the reader's own message quotes the text around the
    // fault, which may be the key or anything else the page chose to post.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override
    {
        parse_failure = "syntax error at byte " + std::to_string(position);
        return false;
    }

    std::optional<std::string> invoke_key;
    std::optional<std::uint64_t> callback;
    std::optional<std::uint64_t> error;
    std::size_t max_depth = 0;
    bool top_level_is_object = true;
    std::string parse_failure;

private:
    // A member of the call object whose value is not what the envelope wants: a later duplicate
    // overrides an earlier one, as it does when the object is read into values.
    bool value_seen()
    {
        if (m_depth == 0)
            top_level_is_object = false;
        if (m_depth == 1) {
            if (m_member == Member::key)
                invoke_key.reset();
            else if (m_member == Member::callback)
                callback.reset();
            else if (m_member == Member::error)
                error.reset();
        }
        return done_member();
    }
    bool done_member()
    {
        if (m_depth == 1)
            m_member = Member::other;
        return true;
    }
    bool open()
    {
        if (m_depth == 1)
            value_seen();
        ++m_depth;
        if (m_depth > max_depth)
            max_depth = m_depth;
        return true;
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    std::size_t m_depth = 0;
    Member m_member = Member::other;
};

Error rejection(std::string_view reason) { return Error{std::string(rejection_prefix) + std::string(reason)}; }

// Puts each byte item in the place of the {"__hull_bytes__": n} that names it. An item stands in one
// place only: a message that named one item many times would make it cost its size as often.
class ByteItemLinker {
public:
    explicit ByteItemLinker(std::vector<Bytes>& items)
        : m_items(items)
        , m_used(items.size(), false)
    {
    }

    // One walk over `root` that keeps its own list of what is left to look at instead of recursing.
    // (nlohmann's parser callback could do this while reading, but it searches the enclosing value
    // after every object, which makes many small objects cost the square of their number.)
    void link(Json& root)
    {
        std::vector<Json*> pending{&root};
        while (!pending.empty() && !fault) {
            Json* value = pending.back();
            pending.pop_back();
            if (value->is_object() && value->size() == 1 && value->contains(byte_item_member)) {
                link_one(*value);
            } else if (value->is_structured()) {
                for (Json& member : *value)
                    pending.push_back(&member);
            }
        }
    }

    // The item `reference` names, when there is one and it stands nowhere yet; it is then taken.
    std::optional<std::size_t> item_index(const Json& reference)
    {
        if (!reference.is_number_unsigned())
            return std::nullopt;
        const auto index = reference.get<std::uint64_t>();
        if (index >= m_items.size() || m_used[index])
            return std::nullopt;
        return static_cast<std::size_t>(index);
    }
    Bytes take(std::size_t index)
    {
        m_used[index] = true;
        return std::move(m_items[index]);
    }

    std::optional<std::string> fault;

private:
    void link_one(Json& reference)
    {
        const std::optional<std::size_t> index = item_index(reference.front());
        if (!index) {
            fault = "`" + std::string(byte_item_member) + "` names no byte item of the message, or one named before";
            return;
        }
        reference = Json::binary(take(*index));
    }

    std::vector<Bytes>& m_items;
    std::vector<bool> m_used;
};

// Takes the arguments out of `object` rather than copying them: they may hold megabytes of byte items.
Result<PostedCall> read_call(Json& object, ByteItemLinker& linker)
{
    const auto cmd = object.find("cmd");
    if (cmd == object.end())
        return rejection("`cmd` is missing");
    if (!cmd->is_string())
        return rejection("`cmd` must be a string, found " + describe_json_value(*cmd));

    const auto payload = object.find("payload");
    const auto bytes = object.find("bytes");
    if (payload != object.end() && bytes != object.end())
        return rejection("it carries both `payload` and `bytes`");
    if (payload != object.end())
        return PostedCall{cmd->get<std::string>(), std::move(*payload)};
    if (bytes == object.end())
        return rejection("`payload` is missing");
    const std::optional<std::size_t> index = linker.item_index(*bytes);
    if (!index)
        return rejection("`bytes` names no byte item of the message, found " + describe_json_value(*bytes));
    return PostedCall{cmd->get<std::string>(), linker.take(*index)};
}

} // namespace

Result<PostedMessage> parse_message(std::string_view text, ByteItems bytes,
                                    const std::function<bool(std::string_view key)>& key_accepted)
{
    // Broken text is repaired only far enough to read the envelope; the call itself is then refused
    // with the reason, since its arguments are not what page script sent.
    std::string reason;
    std::string repaired;
    if (!is_valid_utf8(text)) {
        repaired = utf8_lossy(text);
        reason = "it is not valid UTF-8";
    } else {
        repaired = std::string(text);
    }
    if (replace_lone_surrogates(repaired) && reason.empty())
        reason = "a string in it holds an unpaired UTF-16 surrogate";

    EnvelopeReader envelope;
    const bool read = Json::sax_parse(repaired, &envelope, Json::input_format_t::json, true);
    if (!read)
        return Error{"not JSON (" + envelope.parse_failure + ")"};
    if (!envelope.top_level_is_object)
        return Error{"not a JSON object"};

    PostedMessage message;
    message.key = std::move(envelope.invoke_key);
    message.callback = envelope.callback;
    message.error = envelope.error;
    if (key_accepted && !(message.key && key_accepted(*message.key))) {
        message.call = rejection("the invocation key is missing or wrong");
    } else if (!reason.empty()) {
        message.call = rejection(reason);
    } else if (text.size() > max_message_text_bytes) {
        message.call = rejection("its text is " + std::to_string(text.size()) + " bytes, more than the " +
                                 std::to_string(max_message_text_bytes) + " one message may hold");
    } else if (bytes.posted_count > max_message_items) {
        message.call = rejection("it carries " + std::to_string(bytes.posted_count) + " byte items, more than the " +
                                 std::to_string(max_message_items) + " one message may carry");
    } else if (bytes.posted_size > max_message_item_bytes) {
        message.call = rejection("its byte items hold " + std::to_string(bytes.posted_size) + " bytes, more than the " +
                                 std::to_string(max_message_item_bytes) + " one message may hold");
    } else if (bytes.fault) {
        message.call = rejection(*bytes.fault);
    } else if (envelope.max_depth > max_message_depth) {
        message.call = rejection("it is nested deeper than " + std::to_string(max_message_depth) + " levels");
    } else {
        try {
            ByteItemLinker linker(bytes.items);
            Json object = Json::parse(repaired);
            if (const auto payload = object.find("payload"); payload != object.end())
                linker.link(*payload);
            message.call = linker.fault ? rejection(*linker.fault) : read_call(object, linker);
        } catch (const std::exception& failure) {
            // The event pass accepted the same text, so this is not expected; refuse rather than throw.
            message.call = rejection(failure.what());
        }
    }
    return message;
}

EncodedAnswer encode_answer(Answer answer)
{
    EncodedAnswer out{{}, std::move(answer.lent)};
    // Bytes leave the value for the items, each replaced by the member that names it. The walk keeps
    // its own list of what is left to look at instead of recursing, so no answer is too deep for it.
    std::vector<Json*> pending{&answer.value};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (value->is_binary()) {
            out.items.push_back(shared_bytes(std::move(static_cast<Bytes&>(value->get_binary()))));
            Json reference = Json::object();
            reference[std::string(byte_item_member)] = out.items.size() - 1;
            *value = std::move(reference);
        } else if (value->is_structured()) {
            for (Json& member : *value)
                pending.push_back(&member);
        }
    }
    Json envelope = Json::object();
    envelope["ok"] = answer.ok;
    envelope["value"] = std::move(answer.value);
    out.text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    return out;
}

} // namespace hull
