#pragma once

// The "window" section: the commands that move, size and query windows and the desktop they are on.

#include "hull/backend.hpp"
#include "hull/sections/section.hpp"

#include <string>
#include <string_view>

namespace hull {

class WindowSection final : public Section {
public:
    explicit WindowSection(Backend& backend);
};

// Window and web view commands act on the one their `label` argument names, else on the caller's own.
// Each window holds exactly one web view, labelled like the window, so both are found among the
// windows; only the wording of a miss differs.
enum class TargetKind { window, webview };

struct Target {
    std::string label;
    WindowFacts facts;
};

[[nodiscard]] std::string target_label(const Invocation& call, TargetKind kind);

// "window not found: no window is labelled `{label}`", and the same for a web view.
[[nodiscard]] Error target_not_found(TargetKind kind, std::string_view label);

// The window or web view the call names, with its state; target_not_found when there is none.
[[nodiscard]] Result<Target> find_target(const Invocation& call, TargetKind kind, Backend& backend);

// A point and an extent of toolkit pixels in physical pixels, as {"x", "y"} and {"width", "height"}.
[[nodiscard]] Json physical_point(int x, int y, const DisplayScale& scale);
[[nodiscard]] Json physical_extent(int width, int height, const DisplayScale& scale);

// A window's inner size in physical pixels, as {"width", "height"}.
[[nodiscard]] Json physical_size(const WindowFacts& facts);

} // namespace hull
