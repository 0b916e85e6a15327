#pragma once

// Drag and drop onto a web view, as the page's event system hears it. With the window's `drag_drop`
// setting on, the backend takes every drag over the web view itself (the page gets no HTML drag events
// for it, and nothing dropped navigates) and reports it here; the shell then emits one of these events
// to the page's listeners of that web view:
//
//   "hull://drag-enter"  {paths: [...], urls: [...], position: {x, y}}  a drag came over the page
//   "hull://drag-over"   {position: {x, y}}                               it moved
//   "hull://drag-drop"   {paths: [...], urls: [...], position: {x, y}}  it was dropped
//   "hull://drag-leave"  null                                             it left without a drop
//
// `paths` are the local files dragged (their file:// addresses as paths), `urls` every other address
// (a web link, say), each in the order the source offered them; positions are the page's logical
// pixels from its top-left corner. A drag of plain text that holds no address has both lists empty.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

enum class DragPhase { enter, over, drop, leave };

// One step of a drag, as the backend saw it. `offered` is what the source gave: a text/uri-list
// (lines of addresses, "#" lines are comments), or plain text when it offered no list; it is empty for
// "over" and "leave".
struct DragEvent {
    DragPhase phase = DragPhase::over;
    std::string offered;
    int x = 0, y = 0;
};

struct DroppedItems {
    std::vector<std::string> paths;
    std::vector<std::string> urls;
    bool operator==(const DroppedItems&) const = default;
};

// The files and addresses in `offered` (see DragEvent).
[[nodiscard]] DroppedItems dropped_items(std::string_view offered);

[[nodiscard]] std::string_view drag_event_name(DragPhase phase);
[[nodiscard]] nlohmann::json drag_event_payload(const DragEvent& event);

} // namespace hull
