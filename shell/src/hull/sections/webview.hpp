#pragma once

// The "webview" section: answers for the web view that fills each window.

#include "hull/backend.hpp"
#include "hull/sections/section.hpp"

namespace hull {

class WebviewSection final : public Section {
public:
    explicit WebviewSection(Backend& backend);

    [[nodiscard]] std::string_view name() const override { return "webview"; }
    [[nodiscard]] const Commands& commands() const override { return m_commands; }

private:
    Commands m_commands;
};

} // namespace hull
