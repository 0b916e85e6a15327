// WebKit puts its web process in a bubblewrap sandbox when asked to, but if the launcher cannot set
// up its namespaces (bubblewrap missing, or a kernel or container that refuses unprivileged
// namespaces) the web process never starts and the window stays blank. So before the first web view
// the launcher runs once with the namespaces WebKit itself tries in containers, and the sandbox is
// asked for only when that worked. The trial starts before GTK initialises and is collected when the
// web context is made, so its few milliseconds overlap the rest of start-up.

#include "hull/gtk/sandbox_trial.hpp"

#include "hull/gtk/process.hpp"
#include "hull/webview/sandbox_notice.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hull::gtk {
namespace {

// WebKit starts these by absolute path, so the trial does too (a PATH of the user's changes neither).
constexpr const char* launcher_path = "/usr/bin/bwrap";
constexpr const char* proxy_path = "/usr/bin/xdg-dbus-proxy";

// The check WebKit makes itself inside containers: every namespace the launcher can create, around
// a program that does nothing.
constexpr const char* trial_arguments[] = {
    launcher_path, "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "--unshare-all", "true", nullptr};

// A launcher that has not finished by then is taken as broken rather than waited for.
constexpr auto trial_time_limit = std::chrono::seconds(5);

struct RunningTrial {
    bool started = false;
    pid_t pid = -1;
    int output = -1; // read end of the launcher's standard error
    SandboxTrial result{.launcher_path = launcher_path, .proxy_path = proxy_path};
};

RunningTrial& trial()
{
    static RunningTrial running;
    return running;
}

// Starts the launcher with the default signal mask and dispositions (it is not one of WebKit's
// helpers, which keep the termination signals blocked), its standard error into a pipe.
void spawn_launcher(RunningTrial& running)
{
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        running.result.outcome = SandboxTrial::Outcome::launcher_failed;
        running.result.launcher_output = "no pipe for the trial run";
        running.result.status = 1;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t no_signals, default_signals;
    sigemptyset(&no_signals);
    sigemptyset(&default_signals);
    for (int signal_number : termination_signals)
        sigaddset(&default_signals, signal_number);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const int error = posix_spawn(
        &running.pid, launcher_path, &actions, &attributes, const_cast<char* const*>(trial_arguments), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (error != 0) {
        close(pipe_ends[0]);
        running.pid = -1;
        if (error == ENOENT) {
            running.result.outcome = SandboxTrial::Outcome::launcher_missing;
            return;
        }
        running.result.outcome = SandboxTrial::Outcome::launcher_failed;
        running.result.launcher_output = std::strerror(error);
        running.result.status = 127;
        return;
    }
    running.output = pipe_ends[0];
}

// Reads the launcher's standard error until it closes, or until the time limit, after which the
// launcher is killed. Returns false when the limit was reached.
bool read_until_closed(int output, std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + trial_time_limit;
    char buffer[512];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{.fd = output, .events = POLLIN, .revents = 0};
        const int ready = poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        if (ready < 0)
            return true; // nothing more can be read; the exit status tells the rest
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        if (text.size() < 4096)
            text.append(buffer, static_cast<std::size_t>(got));
    }
}

void collect(RunningTrial& running)
{
    if (running.pid < 0)
        return;
    const bool finished = read_until_closed(running.output, running.result.launcher_output);
    close(running.output);
    if (!finished)
        kill(running.pid, SIGKILL);
    int status = 0;
    while (waitpid(running.pid, &status, 0) < 0 && errno == EINTR) {
    }
    running.pid = -1;
    if (!finished) {
        running.result.outcome = SandboxTrial::Outcome::launcher_failed;
        running.result.launcher_output = "it did not finish within 5 s";
        running.result.status = -SIGKILL;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        running.result.outcome = SandboxTrial::Outcome::works;
    } else {
        running.result.outcome = SandboxTrial::Outcome::launcher_failed;
        running.result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
}

} // namespace

void start_sandbox_trial()
{
    RunningTrial& running = trial();
    if (running.started)
        return;
    running.started = true;
    // Without the bus filter WebKit cannot give the sandboxed process its buses.
    if (access(proxy_path, X_OK) != 0) {
        running.result.outcome = SandboxTrial::Outcome::proxy_missing;
        return;
    }
    spawn_launcher(running);
}

bool web_sandbox_usable()
{
    static const bool usable = [] {
        start_sandbox_trial();
        RunningTrial& running = trial();
        collect(running);
        if (const auto notice = sandbox_off_notice(running.result))
            std::fprintf(stderr, "%s\n", notice->c_str());
        return running.result.outcome == SandboxTrial::Outcome::works;
    }();
    return usable;
}

} // namespace hull::gtk
