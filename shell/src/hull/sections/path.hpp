#pragma once

// The "path" section: the lexical path operations (base/paths.hpp) and the base-folder rules
// (desktop/folder_rules.hpp) as commands page script may call.

#include "hull/desktop/folder_rules.hpp"
#include "hull/sections/section.hpp"

#include <functional>
#include <string>

namespace hull {

class PathSection final : public Section {
public:
    using EnvironmentSource = std::function<FolderEnvironment()>;

    // The environment is read again for each folder question, so a test can swap what it sees.
    explicit PathSection(std::string identifier, EnvironmentSource environment = FolderEnvironment::from_process);

private:
    [[nodiscard]] Result<Json> resolve(const Invocation& call) const;
    [[nodiscard]] Result<Json> resolve_directory(const Invocation& call) const;

    std::string m_identifier;
    EnvironmentSource m_environment;
};

} // namespace hull
