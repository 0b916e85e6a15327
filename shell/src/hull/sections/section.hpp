#pragma once

// A section of the shell that answers "plugin:<name>|<command>" calls (window, app, opener, ...).

#include "hull/backend.hpp"
#include "hull/base/result.hpp"
#include "hull/bridge/invoke.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

class Service {
public:
    virtual ~Service() = default;

    // The section name: "window" answers "plugin:window|...".
    [[nodiscard]] virtual std::string_view name() const = 0;

    // Called once while the application is built, before init: the backend the service may act
    // through (open an address, move a window). Services are registered before the backend exists,
    // so they receive it here rather than in their constructor.
    virtual void attach(Backend& backend) { (void)backend; }

    // Called once while the application is built, with this service's entry of the configuration's
    // service settings (null when there is none).
    [[nodiscard]] virtual Status init(const Json& settings)
    {
        (void)settings;
        return Ok{};
    }

    // Scripts this service adds to every document, run before the page's own.
    [[nodiscard]] virtual std::vector<std::string_view> document_scripts() const { return {}; }

    // `command` is the part after "|". Returns false when this service has no such command.
    [[nodiscard]] virtual bool handle(std::string_view command, const Invocation& call, Responder& responder) = 0;
};

using ServicePtr = std::unique_ptr<Service>;

} // namespace hull
