#pragma once

// Large byte items of answers, waiting for the shell's own script to take them; and large byte items
// of calls, which the transport parks here the same way before it posts the call that names them.
//
// A script message crosses the web view as text, so bytes in it cost a base64 copy on each side and
// the engine's slow handling of one long string. An answer's large byte items therefore stay in this
// process under a one-time token; the reply names only the token, and the transport script takes the
// bytes through the shell's module in the web process, which receives them in shared memory (a
// request to the page origin would do, but the engine passes such an answer to the web process in
// small pieces, each in a shared mapping of its own, several times slower). A parked item belongs to
// one web view: it is handed out once and only to that web view, and goes when it is taken, when the
// page that asked for it is left, or when nobody took it in time. How many bytes a page may leave
// parked is limited like everything else it holds.

#include "hull/base/bytes.hpp"
#include "hull/base/result.hpp"
#include "hull/bridge/wire.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hull {

// Parked bytes one web view may hold at once: two answers of the largest image's pixels. A page that
// asks for more before it took what it has gets an error instead.
inline constexpr std::uint64_t max_page_parked_bytes = std::uint64_t{512} << 20;

// How long a parked item waits to be taken, which the transport asks for as soon as it reads the
// reply; an item still there after this was abandoned (its page stuck or gone without a commit).
inline constexpr std::chrono::seconds parked_item_lifetime{30};

class ParkedBytes {
public:
    using Clock = std::chrono::steady_clock;
    // Draws a token: text nobody can guess, from the system's random source.
    using TokenSource = std::function<Result<std::string>()>;

    explicit ParkedBytes(TokenSource draw_token);

    // Which page the web view `owner` shows, as a number that changes each time its items are dropped
    // with its page: bytes read off the main thread are parked only for the page that sent them.
    [[nodiscard]] std::uint64_t page_of(std::string_view owner) const;

    // Keeps `bytes` for the web view `owner` and gives the token that takes them. Fails when the
    // owner would hold more than max_page_parked_bytes, or no token can be drawn, or, when `page` is
    // given, the owner's page is no longer that one (page_of). Bytes lent by another owner (an image's
    // pixels) count in full, as the copy handed over will.
    [[nodiscard]] Result<std::string> park(std::string_view owner, SharedBytes bytes, Clock::time_point now,
                                           std::optional<std::uint64_t> page = std::nullopt);

    // Hands out and forgets the bytes under `token` when they belong to `owner`; null otherwise
    // (an unknown, taken, expired or dropped token, or another web view's).
    [[nodiscard]] SharedBytes take(std::string_view owner, std::string_view token);

    // Forgets everything the web view `owner` left parked: its page is gone.
    void drop_owner(std::string_view owner);

    // Forgets every item parked for longer than parked_item_lifetime.
    void drop_expired(Clock::time_point now);

    // The refusal of bytes that would take a page holding `held` bytes past max_page_parked_bytes.
    [[nodiscard]] static Error too_much_waiting(std::uint64_t held);

    [[nodiscard]] bool empty() const { return m_items.empty(); }
    [[nodiscard]] std::uint64_t held_by(std::string_view owner) const;

private:
    struct Item {
        std::string owner;
        SharedBytes bytes;
        Clock::time_point parked_at;
    };
    void erase(std::map<std::string, Item, std::less<>>::iterator item);

    TokenSource m_draw_token;
    std::map<std::string, Item, std::less<>> m_items;               // by token
    std::map<std::string, std::uint64_t, std::less<>> m_held_bytes; // by owner
    std::map<std::string, std::uint64_t, std::less<>> m_pages_left; // by owner
};

} // namespace hull
