#pragma once

// The "webview" section: answers for the web view that fills each window.

#include "hull/backend.hpp"
#include "hull/sections/section.hpp"

namespace hull {

class WebviewSection final : public Section {
public:
    explicit WebviewSection(Backend& backend);
};

} // namespace hull
