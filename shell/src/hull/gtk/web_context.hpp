#pragma once

// The web context the web views share (see web_context.cpp).

#include "hull/backend.hpp"
#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/scheme.hpp"

#include <webkit2/webkit2.h>

namespace hull::gtk {

// A new web context for web views set up as `setup` says.
[[nodiscard]] GObjectPtr<WebKitWebContext> create_web_context(const WebviewSetup& setup);

} // namespace hull::gtk
