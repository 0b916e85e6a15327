#include "vorn/context.hpp"

#include "hull/scripts.hpp"
#include "vorn/config.hpp"
#include "vorn/permissions.hpp"

namespace vorn {

hull::Context generate_context(hull::AssetTable assets)
{
    return hull::Context{
        .config = configuration(),
        .package = package_info(),
        .default_icon = vorn_default_icon,
        .permissions = permission_table(),
        .assets = assets,
        .global_scripts = {hull::scripts::api, hull::scripts::api_opener},
    };
}

} // namespace vorn
