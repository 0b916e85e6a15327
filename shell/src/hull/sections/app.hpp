#pragma once

// The "app" section: what the application is called, its version and identifier.

#include "hull/config.hpp"
#include "hull/sections/section.hpp"

#include <string>

namespace hull {

class AppService final : public Service {
public:
    AppService(const Config& config, const PackageInfo& package)
        : m_name(package.name)
        , m_version(package.version.to_string())
        , m_identifier(config.identifier)
    {
    }

    std::string_view name() const override { return "app"; }
    bool handle(std::string_view command, const Invocation& call, Responder& responder) override;

private:
    std::string m_name;
    std::string m_version;
    std::string m_identifier;
};

// The package kind this build was packed as, for "plugin:app|bundle_type".
inline constexpr std::string_view bundle_type = "deb";

} // namespace hull
