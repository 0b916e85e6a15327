#include "hull/sections/window.hpp"

#include "hull/bridge/args.hpp"
#include "hull/js/scripts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace hull {
namespace {

struct Action {
    std::string_view command;
    WindowAction action;
};

// Commands that change a window. `internal_toggle_maximize` is handled separately: it acts only on
// resizable windows.
constexpr std::array actions{
    Action{"minimize", WindowAction::minimize},
    Action{"maximize", WindowAction::maximize},
    Action{"unmaximize", WindowAction::unmaximize},
    Action{"toggle_maximize", WindowAction::toggle_maximize},
    Action{"close", WindowAction::close},
    Action{"start_dragging", WindowAction::start_dragging},
};

Json physical_size(const WindowFacts& f)
{
    return {{"width", std::lround(f.width * f.scale_factor)}, {"height", std::lround(f.height * f.scale_factor)}};
}

Json physical_position(const WindowFacts& f)
{
    return {{"x", std::lround(f.x * f.scale_factor)}, {"y", std::lround(f.y * f.scale_factor)}};
}

struct Query {
    std::string_view command;
    std::function<Json(const WindowFacts&)> answer;
};

const std::array<Query, 18>& queries()
{
    static const std::array<Query, 18> table{{
        {"is_maximized", [](const WindowFacts& f) { return Json(f.maximized); }},
        {"is_minimized", [](const WindowFacts& f) { return Json(f.minimized); }},
        {"is_fullscreen", [](const WindowFacts& f) { return Json(f.fullscreen); }},
        {"is_focused", [](const WindowFacts& f) { return Json(f.focused); }},
        {"is_decorated", [](const WindowFacts& f) { return Json(f.decorated); }},
        {"is_resizable", [](const WindowFacts& f) { return Json(f.resizable); }},
        {"is_maximizable", [](const WindowFacts& f) { return Json(f.maximizable); }},
        {"is_minimizable", [](const WindowFacts& f) { return Json(f.minimizable); }},
        {"is_closable", [](const WindowFacts& f) { return Json(f.closable); }},
        {"is_visible", [](const WindowFacts& f) { return Json(f.visible); }},
        {"is_enabled", [](const WindowFacts&) { return Json(true); }},
        {"is_always_on_top", [](const WindowFacts& f) { return Json(f.always_on_top); }},
        {"title", [](const WindowFacts& f) { return Json(f.title); }},
        {"scale_factor", [](const WindowFacts& f) { return Json(f.scale_factor); }},
        {"inner_size", physical_size},
        {"outer_size", physical_size}, // the window has no frame, so both sizes agree
        {"inner_position", physical_position},
        {"outer_position", physical_position},
    }};
    return table;
}

// The window a command acts on: the one named by the `label` argument, else the caller's own.
std::string target_label(const Invocation& call, const std::string& own)
{
    if (const Json* args = std::get_if<Json>(&call.args); args && args->is_object()) {
        if (auto it = args->find("label"); it != args->end() && it->is_string())
            return it->get<std::string>();
    }
    return own;
}

// Answers speak of physical pixels: a monitor's logical rectangle scaled by its own factor.
Json physical_rect(const Rect& rect, double scale)
{
    const Json position{{"x", std::lround(rect.x * scale)}, {"y", std::lround(rect.y * scale)}};
    const Json size{{"width", std::lround(rect.width * scale)}, {"height", std::lround(rect.height * scale)}};
    return {{"position", position}, {"size", size}};
}

Json monitor_json(const MonitorFacts& monitor)
{
    Json out = physical_rect(monitor.bounds, monitor.scale_factor);
    out["name"] = monitor.name.empty() ? Json() : Json(monitor.name);
    out["workArea"] = physical_rect(monitor.work_area, monitor.scale_factor);
    out["scaleFactor"] = monitor.scale_factor;
    return out;
}

Json monitor_or_null(const MonitorFacts* monitor) { return monitor ? monitor_json(*monitor) : Json(); }

bool contains(const Rect& rect, double x, double y)
{
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// The monitor that shows the largest part of the window, or none when the window is off every screen.
Json current_monitor(const WindowFacts& window, Backend& backend)
{
    const std::vector<MonitorFacts> monitors = backend.monitors();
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

Json theme(const WindowFacts&, Backend& backend)
{
    return std::string(color_scheme_name(decide_color_scheme(backend.theme())));
}

// Queries about a window that need more of the desktop than the window's own state.
struct DesktopWindowQuery {
    std::string_view command;
    Json (*answer)(const WindowFacts&, Backend&);
};
constexpr std::array desktop_window_queries{
    DesktopWindowQuery{"current_monitor", current_monitor},
    DesktopWindowQuery{"theme", theme},
};

// A number argument (coordinates), with the argument errors' usual wording.
Result<double> number_arg(const Invocation& call, std::string_view key)
{
    const std::string label(command_label(call.command));
    const auto invalid = [&](const std::string& error) {
        return Error{"invalid args `" + std::string(key) + "` for command `" + label + "`: " + error};
    };
    const Json* args = std::get_if<Json>(&call.args);
    if (!args)
        return invalid("command " + label + " expected a value for key " + std::string(key) +
                       " but the IPC call used a bytes payload");
    const auto found = args->is_object() ? args->find(key) : args->end();
    if (!args->is_object() || found == args->end())
        return invalid("command " + label + " missing required key " + std::string(key));
    if (!found->is_number())
        return invalid("invalid type: " + describe_json_value(*found) + ", expected f64");
    return found->get<double>();
}

// Queries about the desktop as a whole: they answer the same whichever window asks.
struct DesktopQuery {
    std::string_view command;
    Result<Json> (*answer)(const Invocation&, Backend&);
};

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

// The point is in physical pixels, as the answers are, so each monitor is compared at its own scale.
Result<Json> monitor_from_point(const Invocation& call, Backend& backend)
{
    const auto x = number_arg(call, "x");
    if (!x)
        return Error{x.error()};
    const auto y = number_arg(call, "y");
    if (!y)
        return Error{y.error()};
    const std::vector<MonitorFacts> monitors = backend.monitors();
    for (const MonitorFacts& monitor : monitors) {
        if (contains(monitor.bounds, x.value() / monitor.scale_factor, y.value() / monitor.scale_factor))
            return monitor_json(monitor);
    }
    return Json();
}

Result<Json> cursor_position(const Invocation&, Backend& backend)
{
    const std::optional<Point> point = backend.cursor_position();
    if (!point)
        return Error{"the cursor position is not known: the display has no pointer"};
    double scale = 1;
    for (const MonitorFacts& monitor : backend.monitors()) {
        if (contains(monitor.bounds, point->x, point->y)) {
            scale = monitor.scale_factor;
            break;
        }
    }
    return Json{{"x", std::lround(point->x * scale)}, {"y", std::lround(point->y * scale)}};
}

constexpr std::array desktop_queries{
    DesktopQuery{"get_all_windows", all_windows},
    DesktopQuery{"available_monitors", available_monitors},
    DesktopQuery{"primary_monitor", primary_monitor},
    DesktopQuery{"monitor_from_point", monitor_from_point},
    DesktopQuery{"cursor_position", cursor_position},
};

void settle(Responder& responder, Result<Json> answer)
{
    if (answer)
        responder.resolve(std::move(answer).value());
    else
        responder.reject(answer.error());
}

std::string window_not_found(const std::string& label)
{
    return "window not found: no window is labelled `" + label + "`";
}

} // namespace

std::vector<std::string_view> WindowService::document_scripts() const { return {scripts::drag}; }

bool WindowService::handle(std::string_view command, const Invocation& call, Responder& responder)
{
    const std::string label = target_label(call, call.caller.window);
    const auto not_found = [&] { responder.reject(window_not_found(label)); };

    if (command == "internal_toggle_maximize") {
        const auto facts = m_backend.window_facts(label);
        if (!facts)
            not_found();
        else {
            if (facts->resizable)
                m_backend.perform(label, WindowAction::toggle_maximize);
            responder.resolve(nullptr);
        }
        return true;
    }
    for (const Action& entry : actions) {
        if (entry.command == command) {
            if (m_backend.perform(label, entry.action))
                responder.resolve(nullptr);
            else
                not_found();
            return true;
        }
    }
    for (const Query& query : queries()) {
        if (query.command == command) {
            if (const auto facts = m_backend.window_facts(label))
                responder.resolve(query.answer(*facts));
            else
                not_found();
            return true;
        }
    }
    for (const DesktopWindowQuery& query : desktop_window_queries) {
        if (query.command == command) {
            if (const auto facts = m_backend.window_facts(label))
                responder.resolve(query.answer(*facts, m_backend));
            else
                not_found();
            return true;
        }
    }
    for (const DesktopQuery& query : desktop_queries) {
        if (query.command == command) {
            settle(responder, query.answer(call, m_backend));
            return true;
        }
    }
    return false;
}

bool WebviewService::handle(std::string_view command, const Invocation& call, Responder& responder)
{
    if (command == "get_all_webviews") {
        // Every window holds exactly one web view, labelled like the window.
        Json list = Json::array();
        for (const std::string& label : m_backend.window_labels())
            list.push_back({{"label", label}, {"windowLabel", label}});
        responder.resolve(std::move(list));
        return true;
    }
    if (command != "webview_position" && command != "webview_size" && command != "internal_toggle_devtools")
        return false;

    const std::string label = target_label(call, call.caller.webview);
    const auto facts = m_backend.window_facts(label);
    if (!facts) {
        responder.reject("webview not found: no webview is labelled `" + label + "`");
        return true;
    }
    if (command == "webview_position") {
        // The web view fills its window, so it starts at the window's own top-left corner.
        responder.resolve({{"x", 0}, {"y", 0}});
    } else if (command == "webview_size") {
        responder.resolve(physical_size(*facts));
    } else if (!facts->devtools) {
        responder.reject("the web inspector of `" + label +
                         "` cannot be opened: developer extras are switched off for this webview");
    } else {
        m_backend.perform(label, WindowAction::toggle_devtools);
        responder.resolve(nullptr);
    }
    return true;
}

} // namespace hull
