// vorn's context with its window listed twice: the second `main` cannot be created, which tests the
// fatal path of window creation.

#include "hull/scripts.hpp"
#include "vorn/config.hpp"
#include "vorn/context.hpp"
#include "vorn/permissions.hpp"

#include <array>

namespace vorn {

hull::Context generate_context(hull::AssetTable assets)
{
    hull::Config config = configuration();
    static const std::array<hull::WindowConfig, 2> twice{config.windows[0], config.windows[0]};
    config.windows = twice;
    return hull::Context{
        .config = config,
        .package = package_info(),
        .default_icon = vorn_default_icon,
        .permissions = permission_table(),
        .assets = assets,
        .global_scripts = {hull::scripts::api, hull::scripts::api_opener},
    };
}

} // namespace vorn
