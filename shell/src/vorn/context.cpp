/*
 * Pairs vorn's own configuration, unaltered, with the page files given.
 */
#include "vorn/context.hpp"

#include "vorn/config.hpp"

namespace vorn {

hull::Context generate_context(hull::AssetTable assets) { return assemble_context(configuration(), assets); }

} // namespace vorn
