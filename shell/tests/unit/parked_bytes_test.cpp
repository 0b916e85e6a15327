// Parked byte items: handed out once, only to their own web view, gone with their page or when
// abandoned, bounded per page; which of an answer's items are parked; and the count of calls' items on
// their way in.

#include "hull/bridge/parked_bytes.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using hull::Bytes;
using hull::ParkedBytes;
using hull::shared_bytes;

const ParkedBytes::Clock::time_point start{};

// Tokens in the order drawn: t1, t2, ...; a test that needs a token to repeat sets `repeat`.
struct CountingTokens {
    int drawn = 0;
    bool repeat = false;
    hull::Result<std::string> operator()() { return "t" + std::to_string(repeat ? drawn : ++drawn); }
};

std::string park(ParkedBytes& parked, std::string_view owner, std::size_t size)
{
    auto token = parked.park(owner, shared_bytes(Bytes(size, 7)), start);
    EXPECT_TRUE(token) << token.error();
    return token ? token.value() : std::string();
}

TEST(ParkedBytes, HandsAnItemOutOnceAndOnlyToItsWebView)
{
    ParkedBytes parked(CountingTokens{});
    const std::string token = park(parked, "main", 3);
    EXPECT_EQ(parked.take("other", token), nullptr);
    EXPECT_EQ(parked.take("main", "t9"), nullptr);
    EXPECT_EQ(*parked.take("main", token), Bytes(3, 7)); // the other web view's try did not spend it
    EXPECT_EQ(parked.take("main", token), nullptr);
    EXPECT_TRUE(parked.empty());
    EXPECT_EQ(parked.held_by("main"), 0U);
}

TEST(ParkedBytes, ItemsGoWithTheirPageAndWhenNobodyFetchedThemInTime)
{
    ParkedBytes parked(CountingTokens{});
    const std::string left = park(parked, "main", 10);
    const std::string kept = park(parked, "other", 20);
    parked.drop_owner("main");
    EXPECT_EQ(parked.take("main", left), nullptr);
    EXPECT_EQ(parked.held_by("main"), 0U);

    const std::string late =
        parked.park("other", shared_bytes(Bytes(5)), start + hull::parked_item_lifetime / 2).value();
    parked.drop_expired(start + hull::parked_item_lifetime);
    EXPECT_EQ(parked.take("other", kept), nullptr);
    EXPECT_EQ(parked.held_by("other"), 5U);
    EXPECT_EQ(*parked.take("other", late), Bytes(5));

    // Bytes read off the main thread for a page that has gone meanwhile wait for nobody.
    const std::uint64_t page = parked.page_of("other");
    parked.drop_owner("other");
    const auto orphan = parked.park("other", shared_bytes(Bytes(1)), start, page);
    ASSERT_FALSE(orphan);
    EXPECT_EQ(orphan.error(), "the page that sent the bytes has gone");
    EXPECT_TRUE(parked.park("other", shared_bytes(Bytes(1)), start, parked.page_of("other")));
}

TEST(ParkedBytes, APageMayLeaveOnlySoMuchWaitingAndATokenIsNeverReused)
{
    ParkedBytes parked(CountingTokens{});
    const std::size_t half = hull::max_page_parked_bytes / 2;
    const std::string first = park(parked, "main", half);
    park(parked, "main", half);
    const auto refused = parked.park("main", shared_bytes(Bytes(1)), start);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "the page has 512 MiB of bytes waiting in the shell (answers not taken yet, arguments of calls "
              "not sent yet); 512 MiB is the most one page may leave waiting");
    EXPECT_TRUE(parked.park("other", shared_bytes(Bytes(1)), start)); // another web view's limit is its own
    ASSERT_TRUE(parked.take("main", first));
    EXPECT_TRUE(parked.park("main", shared_bytes(Bytes(1)), start));

    CountingTokens repeating;
    repeating.repeat = true;
    ParkedBytes broken(repeating);
    ASSERT_TRUE(broken.park("main", shared_bytes(Bytes(1)), start));
    EXPECT_FALSE(broken.park("main", shared_bytes(Bytes(2)), start));
    EXPECT_EQ(broken.held_by("main"), 1U);
}

TEST(ParkedBytes, ParksAnAnswersLargeItemsAndLeavesTheSmallOnesInlineInOrder)
{
    ParkedBytes parked(CountingTokens{});
    const std::size_t limit = hull::max_inline_item_bytes;
    const std::vector<std::size_t> sizes{limit + 1, 0, limit, 3, limit + 5};
    std::vector<hull::SharedBytes> items;
    for (std::size_t size : sizes)
        items.push_back(shared_bytes(Bytes(size, static_cast<std::uint8_t>(size % 251))));
    auto crossings = parked.park_large("main", items, start);
    ASSERT_TRUE(crossings) << crossings.error();
    ASSERT_EQ(crossings.value().size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const ParkedBytes::Crossing& crossing = crossings.value()[i];
        const bool large = sizes[i] > limit;
        EXPECT_EQ(crossing.token.empty(), large == false) << i;
        // Both ways the bytes are the answer's own, not a copy.
        const hull::SharedBytes got = large ? parked.take("main", crossing.token) : crossing.inline_bytes;
        EXPECT_EQ(got, items[i]) << i;
    }
    EXPECT_TRUE(parked.empty());
}

TEST(ParkedBytes, AnAnswerThatCannotParkAllItsItemsLeavesNoneWaiting)
{
    ParkedBytes parked(CountingTokens{});
    const std::size_t room = 100'000;
    park(parked, "main", hull::max_page_parked_bytes - room); // t1
    const std::size_t large = hull::max_inline_item_bytes + 1;
    auto refused = parked.park_large(
        "main", {shared_bytes(Bytes(large)), shared_bytes(Bytes(10)), shared_bytes(Bytes(large))}, start);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ParkedBytes::too_much_waiting(hull::max_page_parked_bytes - room + large).message);
    EXPECT_EQ(parked.take("main", "t2"), nullptr); // the first item, parked, then taken back
    EXPECT_EQ(parked.held_by("main"), hull::max_page_parked_bytes - room);
}

TEST(ParkedBytes, CallsItemsOnTheirWayCountUntilTheirHandleGoes)
{
    ParkedBytes parked(CountingTokens{});
    // A page may have only so many reads waiting, whatever their size.
    std::vector<std::shared_ptr<void>> reads;
    for (std::size_t i = 0; i < hull::max_reads_waiting; ++i)
        reads.push_back(parked.start_read("main", 1).value());
    const auto one_more = parked.start_read("main", 1);
    ASSERT_FALSE(one_more);
    EXPECT_EQ(one_more.error(),
              "the page has 256 calls' bytes on their way to the shell already; wait for some to be sent");
    EXPECT_TRUE(parked.start_read("other", 1)); // another web view's count is its own
    reads.pop_back();
    EXPECT_TRUE(parked.start_read("main", 1));
    reads.clear();

    // Bytes on their way and bytes parked add up against one limit.
    park(parked, "main", 1000);
    const auto read = parked.start_read("main", hull::max_page_parked_bytes - 2000).value();
    EXPECT_FALSE(parked.start_read("main", 1001));
    EXPECT_TRUE(parked.start_read("main", 1000));
    EXPECT_FALSE(parked.start_read("other", hull::max_page_parked_bytes + 1));

    // A handle let go after the parked bytes are gone does nothing.
    auto outliving = std::make_unique<ParkedBytes>(CountingTokens{});
    std::shared_ptr<void> late = outliving->start_read("main", 1).value();
    outliving.reset();
    late.reset();
}

} // namespace
