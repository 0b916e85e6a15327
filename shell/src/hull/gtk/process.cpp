// Process set-up before the toolkit starts: the engine's renderer variable, no autolaunched session
// bus, the shield of WebKit's helper processes from signals sent to the whole group, the sandbox's
// trial run, and GTK's initialisation. Ends in create_backend, the one way into the GTK backend.

#include "hull/gtk/process.hpp"

#include "hull/backend.hpp"
#include "hull/gtk/create_backend.hpp"
#include "hull/gtk/gtk_backend.hpp"
#include "hull/gtk/sandbox_trial.hpp"

#include <glib.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hull {
namespace gtk {
namespace {

// The variables this process set for itself, which the programs we start for the user must not
// inherit.
std::vector<const char*> variables_of_our_own;

void set_for_ourselves(const char* name, const char* value)
{
    g_setenv(name, value, TRUE);
    variables_of_our_own.push_back(name);
}

// The termination signals as a set, for a thread's signal mask.
sigset_t termination_signal_set()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal_number : termination_signals)
        sigaddset(&signals, signal_number);
    return signals;
}

// Our web views never composite (hardware acceleration is off, see make_settings in window.cpp), and
// WebKit's DMA-BUF renderer only ever shows composited content; but unless told otherwise, the UI
// process sets up EGL for it before it starts the network and web processes, which puts Mesa's
// initialisation on the start-up path (about 60 ms on the machines we measure on). The renderer also
// shows a blank window on NVIDIA's proprietary driver under X11. A value the user set stands.
void keep_webkit_from_dmabuf_renderer()
{
    if (!g_getenv(dmabuf_renderer_variable))
        set_for_ourselves(dmabuf_renderer_variable, "1");
}

// Set where the session bus's address names nothing, so that no library of ours starts a bus.
constexpr const char* no_session_bus = "disabled:";

bool session_bus_variable_is_ours = false;

// Where no session bus exists (a bare X session, a terminal over SSH, a test display), the first
// library that asks for one (GLib, libdbus; the toolkit's accessibility bridge asks at start-up)
// starts one with dbus-launch, and with it an accessibility bus. They would inherit the termination
// signals blocked (see shield_helper_processes_from_group_signals), nothing could end them politely,
// and they outlive the program and its display. Nothing of ours needs that bus: the opener's reveal
// falls back to opening the folder, and accessibility without a session has no one to talk to. So the
// address is set to one that fails at once, for this process and the helpers that inherit it; an
// address the user set, or the bus of a logged-in session at $XDG_RUNTIME_DIR/bus, stands.
// Without a session bus there is no accessibility bus either, yet WebKit's sandbox hands each web
// process the path where a proxy of that bus would be, and the web process says on standard error, at
// every start, that it cannot connect there. An empty address of WebKit's own (unless the user set
// one) tells the web processes that there is none.
// WebKit's sandbox also proxies the session bus for each web process, from whatever address this
// process holds, and the web process asks GIO for its power profile monitor at start-up. Inside the
// sandbox GIO takes the desktop portal's, which connects through that proxy, and the proxy says on
// standard error that it cannot reach "disabled:". The monitor that asks the power profile daemon
// on the system bus directly (GIO's choice outside a sandbox) needs no session.
void keep_session_bus_from_autolaunching()
{
    const char* address = g_getenv(session_bus_variable);
    if (address && *address)
        return;
    if (const char* runtime_dir = g_getenv("XDG_RUNTIME_DIR"); runtime_dir && *runtime_dir) {
        struct stat bus {};
        if (stat((std::string(runtime_dir) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode))
            return;
    }
    set_for_ourselves(session_bus_variable, no_session_bus);
    session_bus_variable_is_ours = true;
    for (const auto& [name, value] : variables_without_a_session_bus)
        if (!g_getenv(name))
            set_for_ourselves(name, value);
}

// WebKit starts its network and web processes in our process group, so a signal sent to the whole
// group (Ctrl+C or a hang-up in a terminal, `kill -- -PGID`) reaches them together with us. The network
// process then dies before it has written out the page's local storage, and a bound saved just before
// is lost. A new process keeps the signal mask of the thread that starts it, so this thread, and every
// thread created from here on, blocks the termination signals; one thread of ours keeps them
// deliverable, and GLib's handler (see GtkBackend::run) turns them into a main-loop event from there.
// The helpers still end with us: they leave when their connection to this process closes. Programs
// that GLib starts for us (the opener's) begin with an empty mask, which GLib's spawning sets itself;
// the sandbox's trial run sets its own (see sandbox_trial.cpp), and no session bus is autolaunched to
// inherit the mask (see keep_session_bus_from_autolaunching).
void shield_helper_processes_from_group_signals()
{
    static const bool shielded = [] {
        try {
            std::thread([] {
                for (;;)
                    pause();
            }).detach();
        } catch (const std::system_error&) {
            return false; // Without a thread to take them, blocked signals would never arrive at all.
        }
        const sigset_t signals = termination_signal_set();
        return pthread_sigmask(SIG_BLOCK, &signals, nullptr) == 0;
    }();
    (void)shielded;
}

} // namespace

bool owns_session_bus_variable() { return session_bus_variable_is_ours; }

std::span<const char* const> variables_set_for_ourselves() { return variables_of_our_own; }

TerminationSignalsDeliverable::TerminationSignalsDeliverable()
{
    const sigset_t signals = termination_signal_set();
    pthread_sigmask(SIG_UNBLOCK, &signals, &m_previous);
}

TerminationSignalsDeliverable::~TerminationSignalsDeliverable() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

} // namespace gtk

Result<std::unique_ptr<Backend>> create_backend(std::string_view program_name)
{
    gtk::keep_webkit_from_dmabuf_renderer();
    gtk::keep_session_bus_from_autolaunching();
    gtk::shield_helper_processes_from_group_signals();
    gtk::start_sandbox_trial();
    if (!gtk_init_check(nullptr, nullptr))
        return Error{"failed to initialise GTK: cannot open display"};
    return gtk::make_gtk_backend(program_name);
}

} // namespace hull
