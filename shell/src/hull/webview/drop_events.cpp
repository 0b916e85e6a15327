/*
 * Sorts what a drag offers into local paths and other addresses, and builds the event name and
 * JSON payload for each step of the drag. Entering and dropping parse the offered text afresh,
 * line by line; moving carries only the position, and leaving carries null.
 */
#include "hull/webview/drop_events.hpp"

#include "hull/base/file_uri.hpp"
#include "hull/base/text.hpp"

#include <algorithm>
#include <array>

namespace hull {
namespace {

// Indexed by the numeric value of DragPhase, so the order here must stay that of its enumerators.
constexpr std::array<std::string_view, 4> event_names{
    "hull://drag-enter",
    "hull://drag-over",
    "hull://drag-drop",
    "hull://drag-leave",
};

// Returns a view into the same text. Stripping "\r" matters because the lines of a text/uri-list
// end in "\r\n" while the caller splits at "\n" alone.
std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// An absolute address starts with a scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
bool has_scheme(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(text.front()))
        return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

DroppedItems dropped_items(std::string_view offered)
{
    DroppedItems items;
    for (const std::string_view offered_line : split(offered, "\n")) {
        const std::string_view line = trimmed(offered_line);
        if (line.empty() || line.front() == '#' || !has_scheme(line))
            continue;
        // A line that does not convert to a local path is kept as an address, so each line with a
        // scheme lands in exactly one of the two lists.
        if (auto path = path_of_file_uri(line))
            items.paths.push_back(std::move(*path));
        else
            items.urls.emplace_back(line);
    }
    return items;
}

std::string_view drag_event_name(DragPhase phase) { return event_names.at(static_cast<std::size_t>(phase)); }

nlohmann::json drag_event_payload(const DragEvent& event)
{
    const nlohmann::json position{{"x", event.x}, {"y", event.y}};
    switch (event.phase) {
    case DragPhase::enter:
    case DragPhase::drop: {
        DroppedItems items = dropped_items(event.offered);
        return {{"paths", std::move(items.paths)}, {"urls", std::move(items.urls)}, {"position", position}};
    }
    case DragPhase::over:
        return {{"position", position}};
    case DragPhase::leave:
        break;
    }
    return nullptr;
}

} // namespace hull
