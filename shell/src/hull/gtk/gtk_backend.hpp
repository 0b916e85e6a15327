#pragma once

// The GTK 3 / WebKitGTK 4.1 implementation of the backend interface (see gtk_backend.cpp).

#include "hull/backend.hpp"

#include <memory>
#include <string_view>

namespace hull::gtk {

// The backend, once GTK is initialised.
[[nodiscard]] std::unique_ptr<Backend> make_gtk_backend(std::string_view program_name);

} // namespace hull::gtk
