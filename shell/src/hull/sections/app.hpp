#pragma once

// The "app" section: what the application is called, its version and identifier.

#include "hull/config.hpp"
#include "hull/sections/section.hpp"

#include <string>

namespace hull {

class AppSection final : public Section {
public:
    AppSection(const Config& config, const PackageInfo& package);
};

// The package kind this build was packed as, for "plugin:app|bundle_type".
inline constexpr std::string_view bundle_type = "deb";

} // namespace hull
