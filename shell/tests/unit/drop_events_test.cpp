/*
 * Checks how the text a drag offers is sorted into local paths and other addresses, and how each
 * drag phase becomes an event name and a JSON payload. The payload tests build on the same
 * sorting: the offered text goes in raw and comes out as the paths and urls lists.
 */
#include "hull/webview/drop_events.hpp"

#include <gtest/gtest.h>

namespace hull {
namespace {

// The items hold paths first, then addresses, each list in the order offered.
struct ItemsCase {
    const char* what;
    std::string_view offered;
    DroppedItems items;
};

const ItemsCase items_cases[] = {
    {"one file", "file:///tmp/a.txt\r\n", {{"/tmp/a.txt"}, {}}},
    {"escaped bytes and localhost",
     "file://localhost/tmp/with%20space/%C3%A9t%C3%A9.txt",
     {{"/tmp/with space/été.txt"}, {}}},
    {"files and a link in their order, comments and blank lines skipped",
     "# a comment\r\nfile:///a\r\n\r\nhttps://example.org/x?y=1\r\nfile:///b\r\n",
     {{"/a", "/b"}, {"https://example.org/x?y=1"}}},
    {"a plain-text web address", "  https://example.org/  \n", {{}, {"https://example.org/"}}},
    {"text that holds no address", "just some words", {}},
    {"a file on another host is no local path", "file://server/share/a", {{}, {"file://server/share/a"}}},
    {"a NUL byte escaped into a path", "file:///tmp/a%00b", {{}, {"file:///tmp/a%00b"}}},
    {"a broken escape", "file:///tmp/a%zz", {{}, {"file:///tmp/a%zz"}}},
    {"a cut-off escape", "file:///tmp/a%4", {{}, {"file:///tmp/a%4"}}},
    {"a query or fragment is no part of the path", "file:///tmp/a.txt#top", {{"/tmp/a.txt"}, {}}},
    {"the scheme in capitals", "FILE:///tmp/a", {{"/tmp/a"}, {}}},
    {"a colon first is no scheme", ":nothing\n1http://x", {}},
    {"nothing offered", "", {}},
};

TEST(DropEvents, OfferedListBecomesPathsAndAddresses)
{
    for (const ItemsCase& c : items_cases)
        EXPECT_EQ(dropped_items(c.offered), c.items) << c.what;
}

TEST(DropEvents, EachPhaseHasItsNameAndPayload)
{
    // The two lines here end in a bare newline or nothing, where other cases use CRLF; both forms
    // are split alike.
    const DragEvent enter{DragPhase::enter, "file:///tmp/a\nhttps://example.org/", 10, 20};
    EXPECT_EQ(drag_event_name(DragPhase::enter), "hull://drag-enter");
    EXPECT_EQ(
        drag_event_payload(enter),
        nlohmann::json::parse(R"({"paths":["/tmp/a"],"urls":["https://example.org/"],"position":{"x":10,"y":20}})"));

    const DragEvent drop{DragPhase::drop, "file:///tmp/b", 3, 4};
    EXPECT_EQ(drag_event_name(DragPhase::drop), "hull://drag-drop");
    EXPECT_EQ(drag_event_payload(drop),
              nlohmann::json::parse(R"({"paths":["/tmp/b"],"urls":[],"position":{"x":3,"y":4}})"));

    // Moving over the window reports the position alone: the offered text is set here to show that
    // it is left out of the payload.
    const DragEvent over{DragPhase::over, "file:///ignored", 5, 6};
    EXPECT_EQ(drag_event_name(DragPhase::over), "hull://drag-over");
    EXPECT_EQ(drag_event_payload(over), nlohmann::json::parse(R"({"position":{"x":5,"y":6}})"));

    // Leaving has neither items nor a position to report, so its payload is JSON null, not an
    // empty object.
    EXPECT_EQ(drag_event_name(DragPhase::leave), "hull://drag-leave");
    EXPECT_TRUE(drag_event_payload(DragEvent{DragPhase::leave, "", 0, 0}).is_null());
}

} // namespace
} // namespace hull
