#pragma once

// The "window" section: the commands that move, size and query windows and the desktop they are on;
// and the "webview" section, which answers for the web view that fills each window.

#include "hull/backend.hpp"
#include "hull/sections/section.hpp"

namespace hull {

class WindowService final : public Service {
public:
    explicit WindowService(Backend& backend)
        : m_backend(backend)
    {
    }

    std::string_view name() const override { return "window"; }
    std::vector<std::string_view> document_scripts() const override;
    bool handle(std::string_view command, const Invocation& call, Responder& responder) override;

private:
    Backend& m_backend;
};

class WebviewService final : public Service {
public:
    explicit WebviewService(Backend& backend)
        : m_backend(backend)
    {
    }

    std::string_view name() const override { return "webview"; }
    bool handle(std::string_view command, const Invocation& call, Responder& responder) override;

private:
    Backend& m_backend;
};

} // namespace hull
