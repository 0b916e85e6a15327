/*
 * Keeps byte items in memory, filed by token, until their owner takes them, its page goes or they
 * expire. An answer's items enter through park_large, which passes the large ones to park, and
 * take gives each out once. Every item added or removed also moves its owner's total in
 * m_held_bytes, on which the size limits rest. Reads are counted apart in m_reading: start_read
 * reserves room, and the handle it returns gives the room back. Nothing here locks, so calls and
 * the release of handles belong on one thread.
 */
#include "hull/bridge/parked_bytes.hpp"

#include <utility>

namespace hull {

ParkedBytes::ParkedBytes(TokenSource draw_token, std::uint64_t inline_limit)
    : m_draw_token(std::move(draw_token))
    , m_inline_limit(inline_limit)
{
}

std::uint64_t ParkedBytes::page_of(std::string_view owner) const
{
    const auto left = m_pages_left.find(owner);
    return left == m_pages_left.end() ? 0 : left->second;
}

Result<std::string> ParkedBytes::park(std::string_view owner, SharedBytes bytes, Clock::time_point now,
                                      std::optional<std::uint64_t> page)
{
    // A page number noted as 0 no longer matches once drop_owner has raised it to 1, so late bytes
    // are not parked for the page that followed.
    if (page && *page != page_of(owner))
        return Error{"the page that sent the bytes has gone"};
    // A null item is parked as an empty one, so the size can be read below and a null from take
    // keeps its one meaning.
    if (!bytes)
        bytes = shared_bytes({});
    const std::uint64_t held = held_by(owner);
    // The subtraction cannot wrap, because this check keeps each total within the limit: with 500
    // MiB held, 12 MiB more passes and 13 MiB is refused.
    if (bytes->size() > max_page_parked_bytes - held)
        return too_much_waiting(held);
    auto token = m_draw_token();
    if (!token)
        return Error{token.error()};
    // A token already in use would have to come from a broken random source; refuse rather than mix
    // two answers up.
    if (m_items.contains(token.value()))
        return Error{"unable to draw a fresh token for the answer's bytes"};
    // The size is added before the next line moves `bytes` away.
    m_held_bytes[std::string(owner)] += bytes->size();
    m_items.emplace(token.value(), Item{std::string(owner), std::move(bytes), now});
    return token;
}

Result<std::vector<ParkedBytes::Crossing>>
ParkedBytes::park_large(std::string_view owner, std::vector<SharedBytes> items, Clock::time_point now)
{
    std::vector<Crossing> crossings;
    crossings.reserve(items.size());
    for (SharedBytes& item : items) {
        if (!item || item->size() <= m_inline_limit) {
            crossings.push_back(Crossing{std::move(item), {}});
            continue;
        }
        auto token = park(owner, std::move(item), now);
        if (!token) {
            // Taking an item back also lowers the owner's total; inline crossings have no token
            // and are passed over.
            for (const Crossing& parked : crossings) {
                if (!parked.token.empty())
                    (void)take(owner, parked.token);
            }
            return Error{token.error()};
        }
        crossings.push_back(Crossing{nullptr, std::move(token).value()});
    }
    return crossings;
}

SharedBytes ParkedBytes::take(std::string_view owner, std::string_view token)
{
    const auto item = m_items.find(token);
    if (item == m_items.end() || item->second.owner != owner)
        return nullptr;
    SharedBytes bytes = std::move(item->second.bytes);
    m_held_bytes[item->second.owner] -= bytes->size();
    erase(item);
    return bytes;
}

Result<std::shared_ptr<void>> ParkedBytes::start_read(std::string_view owner, std::uint64_t size)
{
    const auto found = m_reading.find(owner);
    const Reading reading = found == m_reading.end() ? Reading{} : found->second;
    if (reading.files >= max_reads_waiting)
        return Error{"the page has " + std::to_string(max_reads_waiting) +
                     " calls' bytes on their way to the shell already; wait for some to be sent"};
    const std::uint64_t held = held_by(owner) + reading.bytes;
    // `held` can exceed the limit here, since park does not count reads, so `size` is what gets
    // subtracted, once known to fit: 510 MiB held and 4 MiB asked gives 510 > 508, refused.
    if (size > max_page_parked_bytes || held > max_page_parked_bytes - size)
        return too_much_waiting(held);
    Reading& counted = m_reading[std::string(owner)];
    ++counted.files;
    counted.bytes += size;
    // A shared_ptr runs its deleter even for a null pointer, so the handle carries no object, only
    // the release. The weak pointer is checked before `this` is touched.
    return std::shared_ptr<void>(nullptr,
                                 [this, alive = std::weak_ptr<char>(m_alive), owner = std::string(owner), size](void*) {
                                     if (alive.expired())
                                         return;
                                     const auto entry = m_reading.find(owner);
                                     if (entry == m_reading.end())
                                         return;
                                     --entry->second.files;
                                     entry->second.bytes -= size;
                                     if (entry->second.files == 0)
                                         m_reading.erase(entry);
                                 });
}

void ParkedBytes::drop_owner(std::string_view owner)
{
    ++m_pages_left.try_emplace(std::string(owner), 0).first->second;
    std::erase_if(m_items, [&](const auto& entry) { return entry.second.owner == owner; });
    if (const auto held = m_held_bytes.find(owner); held != m_held_bytes.end())
        m_held_bytes.erase(held);
}

void ParkedBytes::drop_expired(Clock::time_point now)
{
    for (auto item = m_items.begin(); item != m_items.end();) {
        // Erasing from a map invalidates only the erased iterator, so the next one is fetched
        // first.
        const auto next = std::next(item);
        if (now - item->second.parked_at >= parked_item_lifetime) {
            m_held_bytes[item->second.owner] -= item->second.bytes->size();
            erase(item);
        }
        item = next;
    }
}

Error ParkedBytes::too_much_waiting(std::uint64_t held)
{
    return Error{"the page has " + std::to_string(held >> 20) +
                 " MiB of bytes waiting in the shell (answers not taken yet, arguments of calls not sent yet); " +
                 std::to_string(max_page_parked_bytes >> 20) + " MiB is the most one page may leave waiting"};
}

std::uint64_t ParkedBytes::held_by(std::string_view owner) const
{
    const auto held = m_held_bytes.find(owner);
    return held == m_held_bytes.end() ? 0 : held->second;
}

void ParkedBytes::erase(std::map<std::string, Item, std::less<>>::iterator item)
{
    // Copied, because the owner's name dies with the item and is still needed to find its total.
    const std::string owner = item->second.owner;
    m_items.erase(item);
    if (const auto held = m_held_bytes.find(owner); held != m_held_bytes.end() && held->second == 0)
        m_held_bytes.erase(held);
}

} // namespace hull
