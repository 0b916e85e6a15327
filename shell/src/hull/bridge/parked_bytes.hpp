#pragma once

// Large byte items of answers, waiting for the shell's own script to take them; and large byte items
// of calls, which the transport parks here the same way before it posts the call that names them.
//
// A script message crosses the web view as text, so bytes in it cost a base64 copy on each side and
// the engine's slow handling of one long string. An answer's large byte items therefore stay in this
// process under a one-time token; the reply names only the token, and the transport script takes the
// bytes through the shell's module in the web process, which receives them in a memory file (a
// request to the page origin would do, but the engine passes such an answer to the web process in
// small pieces, each in a shared mapping of its own, several times slower). How the bytes cross is
// the backend's byte channel (gtk/byte_channel/channel.hpp); what is parked, and how much, is decided
// here. A parked item belongs to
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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

// Parked bytes one web view may hold at once: two answers of the largest image's pixels. A page that
// asks for more before it took what it has gets an error instead.
inline constexpr std::uint64_t max_page_parked_bytes = std::uint64_t{512} << 20;

// How long a parked item waits to be taken, which the transport asks for as soon as it reads the
// reply; an item still there after this was abandoned (its page stuck or gone without a commit).
inline constexpr std::chrono::seconds parked_item_lifetime{30};

// Calls' bytes one page may have on their way into the shell at once, as many as the calls it may have
// waiting: each holds a file descriptor until it is read, and the process has only so many.
inline constexpr std::size_t max_reads_waiting = 256;

class ParkedBytes {
public:
    using Clock = std::chrono::steady_clock;
    // Draws a token: text nobody can guess, from the system's random source.
    using TokenSource = std::function<Result<std::string>()>;

    // Items of answers larger than `inline_limit` are parked (park_large).
    explicit ParkedBytes(TokenSource draw_token, std::uint64_t inline_limit = max_inline_item_bytes);
    ParkedBytes(const ParkedBytes&) = delete;
    ParkedBytes& operator=(const ParkedBytes&) = delete;

    // One byte item of an answer as it crosses to its page: a small one inline, beside the answer's
    // text, where parking it would cost more than its base64; a large one parked here, named by its
    // token.
    struct Crossing {
        SharedBytes inline_bytes; // null when parked
        std::string token;        // empty when inline
    };

    // Parks those of `owner`'s `items` larger than the inline limit and leaves the others inline,
    // in order. All or none: when one cannot be parked, those parked before it are taken back, so a
    // refused answer leaves nothing waiting.
    [[nodiscard]] Result<std::vector<Crossing>> park_large(std::string_view owner, std::vector<SharedBytes> items,
                                                           Clock::time_point now);

    // Which page the web view `owner` shows, as a number that changes each time its items are dropped
    // with its page: bytes read off the main thread are parked only for the page that sent them.
    [[nodiscard]] std::uint64_t page_of(std::string_view owner) const;

    // Keeps `bytes` for the web view `owner` and gives the token that takes them. Fails when the
    // owner would hold more than max_page_parked_bytes, or no token can be drawn, or, when `page` is
    // given, the owner's page is no longer that one (page_of). Bytes lent by another owner (an image's
    // pixels) count in full, as the copy the page takes will.
    [[nodiscard]] Result<std::string> park(std::string_view owner, SharedBytes bytes, Clock::time_point now,
                                           std::optional<std::uint64_t> page = std::nullopt);

    // Hands out and forgets the bytes under `token` when they belong to `owner`; null otherwise
    // (an unknown, taken, expired or dropped token, or another web view's).
    [[nodiscard]] SharedBytes take(std::string_view owner, std::string_view token);

    // A call's item of `size` bytes about to be read off the main thread for `owner`: counted, while
    // the handle lives, against what the page may leave waiting and as one of the max_reads_waiting
    // reads it may have on their way, so a web process that sends file after file queues no more
    // than that. Refused past either. The handle is let go on the thread that uses this object; it
    // may outlive the object.
    [[nodiscard]] Result<std::shared_ptr<void>> start_read(std::string_view owner, std::uint64_t size);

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

    struct Reading {
        std::size_t files = 0;
        std::uint64_t bytes = 0;
    };

    TokenSource m_draw_token;
    std::uint64_t m_inline_limit;
    std::map<std::string, Item, std::less<>> m_items;               // by token
    std::map<std::string, std::uint64_t, std::less<>> m_held_bytes; // by owner
    std::map<std::string, std::uint64_t, std::less<>> m_pages_left; // by owner
    std::map<std::string, Reading, std::less<>> m_reading;          // by owner
    std::shared_ptr<char> m_alive = std::make_shared<char>();       // for handles that outlive this
};

} // namespace hull
