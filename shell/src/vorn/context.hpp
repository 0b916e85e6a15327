#pragma once

#include "hull/context.hpp"

// The embedded page files, generated at build time.
extern const hull::AssetTable vorn_embedded_assets;

namespace vorn {

// vorn's application context around `config`: its package information, icon, permission table, page
// files and the global script interface.
[[nodiscard]] hull::Context assemble_context(hull::Config config, hull::AssetTable assets);

// Builds vorn's application context. The executable links exactly one definition: the real one in
// context.cpp, or, in the fault-test executables, one that fails on purpose.
[[nodiscard]] hull::Context generate_context(hull::AssetTable assets);

} // namespace vorn
