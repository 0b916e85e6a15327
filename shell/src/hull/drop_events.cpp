/*
 * Translates a drag over a window into the event name and JSON payload for the page. The offered
 * text is read as a list of addresses, one to a line, and sorted into local paths and other
 * addresses. Only entering and dropping carry that list; moving carries the position alone, and
 * leaving carries null.
 */
#include "hull/drop_events.hpp"

#include "hull/base/text.hpp"

#include <algorithm>
#include <array>

namespace hull {
namespace {

// Indexed by the number of the DragPhase, so the order here must stay that of the enum.
constexpr std::array<std::string_view, 4> event_names{
    "hull://drag-enter",
    "hull://drag-over",
    "hull://drag-drop",
    "hull://drag-leave",
};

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

std::optional<std::string> path_of_file_uri(std::string_view uri)
{
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size() || !std::equal(scheme.begin(), scheme.end(), uri.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
        }))
        return std::nullopt;
    std::string_view rest = uri.substr(scheme.size());
    if (rest.starts_with("localhost/"))
        rest.remove_prefix(std::string_view("localhost").size());
    if (!rest.starts_with('/'))
        return std::nullopt; // another host: no local path
    // Cut before decoding, so that an encoded %3F or %23 stays in the path as a character of the
    // name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            // Both digits must lie within the text; a cut-off or malformed escape refuses the
            // whole address. For "%20" the value is 2 * 16 + 0 = 32, a space.
            const int high = i + 2 < rest.size() ? hex_digit_value(rest[i + 1]) : -1;
            const int low = high >= 0 ? hex_digit_value(rest[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // A zero byte, written plainly or as %00, would end the path early for system calls that
        // take C strings.
        if (c == '\0')
            return std::nullopt;
        path.push_back(c);
    }
    return path;
}

DroppedItems dropped_items(std::string_view offered)
{
    DroppedItems items;
    while (!offered.empty()) {
        const auto end = offered.find('\n');
        const std::string_view line = trimmed(offered.substr(0, end));
        offered = end == std::string_view::npos ? std::string_view() : offered.substr(end + 1);
        if (line.empty() || line.front() == '#' || !has_scheme(line))
            continue;
        // A file address that yields no local path, such as one on another host, is kept among the
        // other addresses.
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
