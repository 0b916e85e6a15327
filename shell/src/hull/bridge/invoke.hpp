#pragma once

// One command from page script, as the native side sees it, and the one-shot answer to it.

#include "hull/base/bytes.hpp"
#include "hull/base/result.hpp"
#include "hull/bridge/wire.hpp"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace hull {

using Json = nlohmann::json;

// Who sent a command: the labels of the calling window and web view, and the web view's current
// address (which decides whether the call comes from a page the shell serves itself).
struct Caller {
    std::string window;
    std::string webview;
    std::string url;
};

// Named JSON arguments, or raw bytes when the page passed a byte array.
using Payload = std::variant<Json, Bytes>;

// The byte items of one posted message, which the call's text refers to by number. The backend counts
// them and their size before it copies any, and leaves them all out when there are more, or they hold
// more, than one message may (the call is then refused).
struct ByteItems {
    std::vector<Bytes> items;
    std::uint64_t posted_count = 0;   // how many items were posted
    std::uint64_t posted_size = 0;    // their total size, when they were counted
    std::optional<std::string> fault; // why an item the message names could not be had
};

// Scope values from the permission table: what a command may act on (allow) and may not (deny).
// Their meaning is the receiving section's; the opener reads `{"url": pattern}` objects.
struct ScopeLists {
    std::vector<Json> allow;
    std::vector<Json> deny;
};

struct Invocation {
    std::string command;
    Payload args;
    Caller caller;
    // Filled in by the call gate for a section or plugin command: the global scope of its section and
    // the command scopes of the grants that let it through. Empty for application commands.
    ScopeLists scopes = {};
};

// What page script receives: a fulfilled value or a rejection value (an error text, as a JSON string).
struct Answer {
    bool ok = true;
    Json value;
    // Byte items the value names by number ({"__hull_bytes__": n}, see wire.hpp) without holding them:
    // bytes shared with whoever keeps them, handed over without a copy on the main thread. Bytes
    // inside the value itself are numbered after these.
    std::vector<SharedBytes> lent = {};
};

// Settles the caller's pending call exactly once; later calls are ignored, so a handler that answers
// twice by mistake cannot confuse the page.
class Responder {
public:
    using Sink = std::function<void(Answer)>;

    explicit Responder(Sink sink)
        : m_sink(std::move(sink))
    {
    }

    void resolve(Json value) { send(Answer{true, std::move(value)}); }
    // Resolves with `bytes` as the page's Uint8Array, lent rather than copied.
    void resolve_bytes(SharedBytes bytes);
    void reject(std::string message) { send(Answer{false, Json(std::move(message))}); }
    // Resolves with the value of a command's result, or rejects with its error text.
    void settle(Result<Json> result)
    {
        if (result)
            resolve(std::move(result).value());
        else
            reject(result.error());
    }
    bool answered() const { return m_answered; }
    // Passes the duty to answer on to a new responder, for a call that is answered later; this one
    // answers nothing more.
    [[nodiscard]] Responder hand_over()
    {
        Responder later(m_answered ? Sink() : std::move(m_sink));
        later.m_answered = m_answered;
        m_answered = true;
        m_sink = nullptr;
        return later;
    }

private:
    void send(Answer answer)
    {
        if (m_answered)
            return;
        m_answered = true;
        if (m_sink)
            m_sink(std::move(answer));
    }

    Sink m_sink;
    bool m_answered = false;
};

inline void Responder::resolve_bytes(SharedBytes bytes)
{
    Json reference = Json::object();
    reference[std::string(byte_item_member)] = 0;
    send(Answer{true, std::move(reference), {std::move(bytes)}});
}

// A receiver of commands: reports whether it handled the call. When it did, it has answered (or will
// answer) through the responder; when it did not, it has not touched the responder.
using CommandHandler = std::function<bool(const Invocation&, Responder&)>;

// "plugin:window|minimize" -> {"window", "minimize"}; an application command has no section.
struct CommandName {
    std::string_view section;
    std::string_view name;
};
[[nodiscard]] inline std::optional<CommandName> split_plugin_command(std::string_view command)
{
    constexpr std::string_view prefix = "plugin:";
    if (!command.starts_with(prefix))
        return std::nullopt;
    command.remove_prefix(prefix.size());
    const auto bar = command.find('|');
    if (bar == std::string_view::npos)
        return CommandName{command, {}};
    return CommandName{command.substr(0, bar), command.substr(bar + 1)};
}

} // namespace hull
