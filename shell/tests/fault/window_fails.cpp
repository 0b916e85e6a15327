// vorn's context with its window listed twice: the second `main` cannot be created, which tests the
// fatal path of window creation.

#include "vorn/config.hpp"
#include "vorn/context.hpp"

#include <array>

namespace vorn {

hull::Context generate_context(hull::AssetTable assets)
{
    hull::Config config = configuration();
    static const std::array<hull::WindowConfig, 2> twice{config.windows[0], config.windows[0]};
    config.windows = twice;
    return assemble_context(std::move(config), assets);
}

} // namespace vorn
