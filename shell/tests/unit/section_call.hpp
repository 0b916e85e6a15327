#pragma once

// Calls a command of one section the way the router does, and keeps what the section answered.

#include "hull/sections/sections.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace hull::testing {

struct Outcome {
    bool handled = false;
    std::optional<Answer> answer;
};

// Runs `invocation` ("plugin:<section>|<command>") through the section's table.
inline Outcome run(Section& section, const Invocation& invocation)
{
    Outcome outcome;
    Responder responder([&](Answer answer) { outcome.answer = std::move(answer); });
    const auto name = split_plugin_command(invocation.command);
    outcome.handled = run_command(section, name ? name->name : std::string_view(), invocation, responder);
    return outcome;
}

// `command` of `section` with the JSON arguments `args`, called from the window and web view `caller`.
inline Outcome call(Section& section, std::string_view command, Json args, const std::string& caller = "main")
{
    return run(section,
               Invocation{"plugin:" + std::string(section.name()) + "|" + std::string(command),
                          std::move(args),
                          {caller, caller, ""}});
}

} // namespace hull::testing
