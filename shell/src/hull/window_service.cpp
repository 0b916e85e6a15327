/*
 * Answers window commands by looking their names up in two tables: actions the platform performs,
 * and questions answered from the window's current facts. The target window is worked out once,
 * before the lookup. A command found here is resolved or rejected exactly once and yields true; an
 * unknown name yields false with the responder untouched, so the caller can still pass it on.
 */
#include "hull/window_service.hpp"

#include "hull/scripts.hpp"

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

// Multiplies by the scale factor and rounds to whole pixels, halves away from zero: a width of 801
// at scale 1.5 is 1201.5 and becomes 1202.
Json physical_size(const WindowFacts& f)
{
    return {{"width", std::lround(f.width * f.scale_factor)}, {"height", std::lround(f.height * f.scale_factor)}};
}

Json physical_position(const WindowFacts& f)
{
    return {{"x", std::lround(f.x * f.scale_factor)}, {"y", std::lround(f.y * f.scale_factor)}};
}

// Pairs a command with a function that reads nothing but the facts it is given, so finding the
// window stays the job of `handle`.
struct Query {
    std::string_view command;
    std::function<Json(const WindowFacts&)> answer;
};

// Built once, on the first call. The array size must match the number of entries: a slot left over
// would hold an empty command and an empty function, and calling that function throws.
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
std::string target_label(const Invocation& call)
{
    // The arguments may hold something other than JSON, in which case `get_if` gives null. A
    // missing label, or one that is not a string, is no error: the command then acts on the
    // caller's window.
    if (const Json* args = std::get_if<Json>(&call.args); args && args->is_object()) {
        if (auto it = args->find("label"); it != args->end() && it->is_string())
            return it->get<std::string>();
    }
    return call.caller.window;
}

} // namespace

std::vector<std::string_view> WindowService::document_scripts() const { return {scripts::drag}; }

bool WindowService::handle(std::string_view command, const Invocation& call, Responder& responder)
{
    const std::string label = target_label(call);
    // Captures by reference and is used only within this call, while `label` and `responder` are
    // alive.
    const auto not_found = [&] { responder.reject("window not found: no window is labelled `" + label + "`"); };

    if (command == "internal_toggle_maximize") {
        // The facts are needed before acting, both to learn whether the window exists and whether
        // it may be resized.
        const auto facts = m_platform.window_facts(label);
        if (!facts)
            not_found();
        else {
            if (facts->resizable)
                m_platform.perform(label, WindowAction::toggle_maximize);
            // Also reached for a window that is not resizable: the command succeeds without
            // changing anything, so the page gets no error for it.
            responder.resolve(nullptr);
        }
        return true;
    }
    for (const Action& entry : actions) {
        if (entry.command == command) {
            // A false result from the platform is reported as an unknown window, whatever the
            // action was.
            if (m_platform.perform(label, entry.action))
                responder.resolve(nullptr);
            else
                not_found();
            return true;
        }
    }
    for (const Query& query : queries()) {
        if (query.command == command) {
            // Facts are fetched anew for each query, so an answer reflects the window at the time
            // of the call.
            if (const auto facts = m_platform.window_facts(label))
                responder.resolve(query.answer(*facts));
            else
                not_found();
            return true;
        }
    }
    return false;
}

} // namespace hull
