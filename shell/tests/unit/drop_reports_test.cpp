// The diagnostics about dropped messages stay bounded however many a page posts: each page's first few
// are described, the rest counted in one line when the page goes or the shell ends.

#include "hull/bridge/drop_reports.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(DropReports, DescribeAPagesFirstDropsAndCountTheRestWhenItGoes)
{
    std::vector<std::string> lines;
    {
        hull::DropReports reports([&](std::string_view line) { lines.emplace_back(line); });
        const hull::Caller main{"main", "main", "hull://localhost/"};
        const hull::Caller other{"other", "other", "https://example.com/\x1b[2J"};
        for (int i = 0; i < 1000; ++i)
            reports.dropped(main, "the invocation key is missing or wrong");
        reports.dropped(other, "it is not of the transport's form");
        EXPECT_EQ(lines.size(), hull::DropReports::described_per_page + 1);

        reports.page_left("main");
        ASSERT_EQ(lines.size(), hull::DropReports::described_per_page + 2);
        EXPECT_EQ(lines.back(),
                  "hull: dropped 995 more command messages from window \"main\" at \"hull://localhost/\"\n");

        // The next page in the same web view is described afresh; one that left without more drops
        // than were described gets no count line.
        reports.dropped(main, "again");
        reports.page_left("other");
        EXPECT_EQ(lines.size(), hull::DropReports::described_per_page + 3);
        for (int i = 0; i < 6; ++i)
            reports.dropped(main, "again");
    }
    // The shell ended with the page still shown: its count is written then.
    ASSERT_EQ(lines.size(), 2 * hull::DropReports::described_per_page + 3);
    EXPECT_EQ(lines.back(), "hull: dropped 2 more command messages from window \"main\" at \"hull://localhost/\"\n");

    const std::string first = "hull: dropped a command message from window \"main\" at \"hull://localhost/\": the "
                              "invocation key is missing or wrong\n";
    EXPECT_EQ(lines[0], first);
    EXPECT_TRUE(lines[hull::DropReports::described_per_page - 1].ends_with(
        "wrong (further drops from this page are only counted)\n"));
    // The address from the page is written as a JSON string, control characters escaped.
    EXPECT_EQ(lines[hull::DropReports::described_per_page],
              "hull: dropped a command message from window \"other\" at \"https://example.com/\\u001b[2J\": it is not "
              "of the transport's form\n");
}

} // namespace
