#pragma once

#include "hull/config.hpp"

namespace vorn {

// vorn's configuration and package information, as fixed at build time.
[[nodiscard]] hull::Config configuration();
[[nodiscard]] hull::PackageInfo package_info();

} // namespace vorn
