#pragma once

// The one way into the GTK 3 / WebKitGTK 4.1 backend. Start-up creates the backend here and hands it
// to the builder, so the platform-neutral core never names a toolkit; this header includes none.

#include "hull/backend.hpp"

#include <memory>
#include <string_view>

namespace hull {

// Initialises the toolkit and makes the backend; fails when there is no display to open.
[[nodiscard]] Result<std::unique_ptr<Backend>> create_backend(std::string_view program_name);

} // namespace hull
