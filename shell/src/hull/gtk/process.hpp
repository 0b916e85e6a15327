#pragma once

// What the backend sets up for the whole process before the toolkit starts (see process.cpp).

#include <csignal>

namespace hull::gtk {

// The signals that end the program the way its close button does.
inline constexpr int termination_signals[] = {SIGTERM, SIGINT, SIGHUP};

// WebKit's switch for its DMA-BUF renderer, which this process turns off for itself.
inline constexpr const char* dmabuf_renderer_variable = "WEBKIT_DISABLE_DMABUF_RENDERER";

} // namespace hull::gtk
