// Parked byte items of answers: handed out once, only to their own web view, gone with their page or
// when abandoned, bounded per page; and the addresses and answers of their fetch.

#include "hull/bridge/parked_bytes.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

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

} // namespace
