// A context routine that fails, linked in place of vorn's to test the fatal path of context creation.

#include "vorn/context.hpp"

#include <stdexcept>

namespace vorn {

hull::Context generate_context(hull::AssetTable) { throw std::runtime_error("the permission files could not be read"); }

} // namespace vorn
