#pragma once

// What the backend sets up for the whole process before the toolkit starts (see process.cpp).

#include <csignal>
#include <span>
#include <utility>

namespace hull::gtk {

// The signals that end the program the way its close button does.
inline constexpr int termination_signals[] = {SIGTERM, SIGINT, SIGHUP};

// WebKit's switch for its DMA-BUF renderer, which this process turns off for itself.
inline constexpr const char* dmabuf_renderer_variable = "WEBKIT_DISABLE_DMABUF_RENDERER";

// The session bus's address, which this process sets for itself where there is no session bus (see
// keep_session_bus_from_autolaunching in process.cpp).
inline constexpr const char* session_bus_variable = "DBUS_SESSION_BUS_ADDRESS";

// What this process sets for itself (and so for WebKit's helpers) where there is no session bus, unless
// the user set it: WebKit's own address of the accessibility bus, empty as there is none; GIO's power
// profile monitor, the one that needs no session (see keep_session_bus_from_autolaunching).
inline constexpr std::pair<const char*, const char*> variables_without_a_session_bus[] = {
    {"WEBKIT_A11Y_BUS_ADDRESS", ""},
    {"GIO_USE_POWER_PROFILE_MONITOR", "dbus"},
};

// True when the session bus's address is this process's own: there is no session bus.
[[nodiscard]] bool owns_session_bus_variable();
// The environment variables this process set for itself, which the programs it starts for the user
// must not inherit.
[[nodiscard]] std::span<const char* const> variables_set_for_ourselves();

// While one lives, the calling thread takes the termination signals again, so that a program started
// from it begins with none of them blocked (a new process keeps its starting thread's mask, and not
// every way GLib starts programs clears it). A signal that arrives meanwhile goes to GLib's handler
// like any other.
class TerminationSignalsDeliverable {
public:
    TerminationSignalsDeliverable();
    ~TerminationSignalsDeliverable();
    TerminationSignalsDeliverable(const TerminationSignalsDeliverable&) = delete;
    TerminationSignalsDeliverable& operator=(const TerminationSignalsDeliverable&) = delete;

private:
    sigset_t m_previous;
};

} // namespace hull::gtk
