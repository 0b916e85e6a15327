#include "hull/sections/window.hpp"

#include "hull/bridge/args.hpp"
#include "hull/js/scripts.hpp"

#include <algorithm>

namespace hull {
namespace {

Json physical_position(const WindowFacts& f) { return physical_point(f.x, f.y, f.scale); }

// Answers speak of physical pixels: a monitor's rectangle of toolkit pixels times its device scale.
Json physical_rect(const Rect& rect, const DisplayScale& scale)
{
    return {{"position", physical_point(rect.x, rect.y, scale)},
            {"size", physical_extent(rect.width, rect.height, scale)}};
}

// A monitor's scale factor is the one a window on it has: its device scale times the page zoom.
Json monitor_json(const MonitorFacts& monitor)
{
    Json out = physical_rect(monitor.bounds, monitor.scale);
    out["name"] = monitor.name.empty() ? Json() : Json(monitor.name);
    out["workArea"] = physical_rect(monitor.work_area, monitor.scale);
    out["scaleFactor"] = monitor.scale.factor();
    return out;
}

Json monitor_or_null(const MonitorFacts* monitor) { return monitor ? monitor_json(*monitor) : Json(); }

bool contains(const Rect& rect, double x, double y)
{
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// The monitor that shows the largest part of the window, or none when the window is off every screen.
// A window that the desktop does not place is on the monitor the desktop names, if any.
Json current_monitor(const WindowFacts& window, Backend& backend)
{
    const std::vector<MonitorFacts> monitors = backend.monitors();
    if (!window.placed) {
        const bool named = window.shown_on >= 0 && static_cast<std::size_t>(window.shown_on) < monitors.size();
        return monitor_or_null(named ? &monitors[static_cast<std::size_t>(window.shown_on)] : nullptr);
    }
    const MonitorFacts* best = nullptr;
    long best_area = 0;
    for (const MonitorFacts& monitor : monitors) {
        const Rect& m = monitor.bounds;
        const long width = std::min(window.x + window.width, m.x + m.width) - std::max(window.x, m.x);
        const long height = std::min(window.y + window.height, m.y + m.height) - std::max(window.y, m.y);
        if (width > 0 && height > 0 && width * height > best_area) {
            best = &monitor;
            best_area = width * height;
        }
    }
    return monitor_or_null(best);
}

// Dark or light as the desktop decides it: the portal, else GTK's own settings (see desktop/appearance.hpp).
Json theme(Backend& backend) { return std::string(color_scheme_name(decide_color_scheme(backend.theme()))); }

Result<Json> all_windows(const Invocation&, Backend& backend) { return Json(backend.window_labels()); }

Result<Json> available_monitors(const Invocation&, Backend& backend)
{
    Json list = Json::array();
    for (const MonitorFacts& monitor : backend.monitors())
        list.push_back(monitor_json(monitor));
    return list;
}

Result<Json> primary_monitor(const Invocation&, Backend& backend)
{
    const std::vector<MonitorFacts> monitors = backend.monitors();
    const auto it = std::find_if(monitors.begin(), monitors.end(), [](const MonitorFacts& m) { return m.primary; });
    return monitor_or_null(it == monitors.end() ? nullptr : &*it);
}

// The point is in physical pixels, as the answers are, so each monitor is compared at its own device
// scale.
Result<Json> monitor_from_point(const Invocation& call, Backend& backend)
{
    HULL_TRY(x, f64_arg(call, "x"));
    HULL_TRY(y, f64_arg(call, "y"));
    for (const MonitorFacts& monitor : backend.monitors()) {
        if (contains(monitor.bounds, x / monitor.scale.device, y / monitor.scale.device))
            return monitor_json(monitor);
    }
    return Json();
}

Result<Json> cursor_position(const Invocation&, Backend& backend)
{
    const std::optional<Point> point = backend.cursor_position();
    if (!point)
        return Error{"the cursor position is not known: the display has no pointer"};
    DisplayScale scale;
    for (const MonitorFacts& monitor : backend.monitors()) {
        if (contains(monitor.bounds, point->x, point->y)) {
            scale = monitor.scale;
            break;
        }
    }
    return physical_point(point->x, point->y, scale);
}

// What a row does with the window its call names: answers from the facts of its state (from_facts),
// or changes it (act).
Handler from_facts(Backend& backend, std::function<Json(const WindowFacts&)> answer)
{
    return [&backend, answer = std::move(answer)](const Invocation& call) -> Result<Json> {
        HULL_TRY(window, find_target(call, TargetKind::window, backend));
        return answer(window.facts);
    };
}

Handler act(Backend& backend, WindowAction action)
{
    return [&backend, action](const Invocation& call) -> Result<Json> {
        const std::string label = target_label(call, TargetKind::window);
        if (!backend.perform(label, action))
            return target_not_found(TargetKind::window, label);
        return Json();
    };
}

// The double press on a drag region maximises only windows that may be resized.
Handler toggle_maximize_if_resizable(Backend& backend)
{
    return [&backend](const Invocation& call) -> Result<Json> {
        HULL_TRY(window, find_target(call, TargetKind::window, backend));
        if (window.facts.resizable)
            backend.perform(window.label, WindowAction::toggle_maximize);
        return Json();
    };
}

// The rows are laid out to read like the section's permissions: its default set, then the commands
// granted one by one. Rows `with_backend` ask about the desktop as a whole, so they have the same
// answer whichever window asks.
// clang-format off
Commands window_commands(Backend& b)
{
    return {
        {"get_all_windows",          with_backend(b, all_windows)},
        {"scale_factor",             from_facts(b, [](const WindowFacts& f) { return Json(f.scale.factor()); })},
        {"inner_position",           from_facts(b, physical_position)},
        {"outer_position",           from_facts(b, physical_position)},
        {"inner_size",               from_facts(b, physical_size)},
        {"outer_size",               from_facts(b, physical_size)}, // the window has no frame, so both sizes agree
        {"is_fullscreen",            from_facts(b, [](const WindowFacts& f) { return Json(f.fullscreen); })},
        {"is_minimized",             from_facts(b, [](const WindowFacts& f) { return Json(f.minimized); })},
        {"is_maximized",             from_facts(b, [](const WindowFacts& f) { return Json(f.maximized); })},
        {"is_focused",               from_facts(b, [](const WindowFacts& f) { return Json(f.focused); })},
        {"is_decorated",             from_facts(b, [](const WindowFacts& f) { return Json(f.decorated); })},
        {"is_resizable",             from_facts(b, [](const WindowFacts& f) { return Json(f.resizable); })},
        {"is_maximizable",           from_facts(b, [](const WindowFacts& f) { return Json(f.maximizable); })},
        {"is_minimizable",           from_facts(b, [](const WindowFacts& f) { return Json(f.minimizable); })},
        {"is_closable",              from_facts(b, [](const WindowFacts& f) { return Json(f.closable); })},
        {"is_visible",               from_facts(b, [](const WindowFacts& f) { return Json(f.visible); })},
        {"is_enabled",               from_facts(b, [](const WindowFacts&) { return Json(true); })},
        {"title",                    from_facts(b, [](const WindowFacts& f) { return Json(f.title); })},
        {"current_monitor",          from_facts(b, [&b](const WindowFacts& f) { return current_monitor(f, b); })},
        {"primary_monitor",          with_backend(b, primary_monitor)},
        {"monitor_from_point",       with_backend(b, monitor_from_point)},
        {"available_monitors",       with_backend(b, available_monitors)},
        {"cursor_position",          with_backend(b, cursor_position)},
        {"theme",                    from_facts(b, [&b](const WindowFacts&) { return theme(b); })},
        {"is_always_on_top",         from_facts(b, [](const WindowFacts& f) { return Json(f.always_on_top); })},
        {"internal_toggle_maximize", toggle_maximize_if_resizable(b)},
        {"minimize",                 act(b, WindowAction::minimize)},
        {"toggle_maximize",          act(b, WindowAction::toggle_maximize)},
        {"close",                    act(b, WindowAction::close)},
        {"start_dragging",           act(b, WindowAction::start_dragging)},
    };
}
// clang-format on

} // namespace

WindowSection::WindowSection(Backend& backend)
    : Section("window", window_commands(backend), {scripts::drag})
{
}

std::string target_label(const Invocation& call, TargetKind kind)
{
    if (const Json* label = optional_arg(call, "label"); label && label->is_string())
        return label->get<std::string>();
    return kind == TargetKind::window ? call.caller.window : call.caller.webview;
}

Error target_not_found(TargetKind kind, std::string_view label)
{
    const std::string_view what = kind == TargetKind::window ? "window" : "webview";
    return Error{std::string(what) + " not found: no " + std::string(what) + " is labelled `" + std::string(label) +
                 "`"};
}

Result<Target> find_target(const Invocation& call, TargetKind kind, Backend& backend)
{
    std::string label = target_label(call, kind);
    auto facts = backend.window_facts(label);
    if (!facts)
        return target_not_found(kind, label);
    return Target{std::move(label), std::move(*facts)};
}

Json physical_point(int x, int y, const DisplayScale& scale)
{
    return {{"x", long{x} * scale.device}, {"y", long{y} * scale.device}};
}

Json physical_extent(int width, int height, const DisplayScale& scale)
{
    return {{"width", long{width} * scale.device}, {"height", long{height} * scale.device}};
}

Json physical_size(const WindowFacts& f) { return physical_extent(f.width, f.height, f.scale); }

} // namespace hull
