#pragma once

// The GTK 3 / WebKitGTK 4.1 implementation of the backend interface (see gtk_backend.cpp).

#include "hull/backend.hpp"

#include <memory>
#include <string_view>

namespace hull::gtk {

// The backend, once GTK is initialised. `own_renderer_variable`: the process set the engine's
// renderer variable itself, so programs started for the user must not inherit it.
[[nodiscard]] std::unique_ptr<Backend> make_gtk_backend(std::string_view program_name, bool own_renderer_variable);

} // namespace hull::gtk
