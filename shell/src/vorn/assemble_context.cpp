/*
 * Gathers the configuration it is handed and vorn's fixed parts into one context. The caller picks
 * the configuration, so a test can pass an altered one.
 */
#include "hull/js/scripts.hpp"
#include "vorn/config.hpp"
#include "vorn/context.hpp"
#include "vorn/icon.hpp"
#include "vorn/permissions.hpp"

namespace vorn {

hull::Context assemble_context(hull::Config config, hull::AssetTable assets)
{
    return hull::Context{
        .config = std::move(config),
        .package = package_info(),
        .default_icon = window_icon(),
        .permissions = permission_table(),
        .assets = assets,
        .global_scripts = hull::scripts::interface_scripts(),
    };
}

} // namespace vorn
