#pragma once

// What the program says when the web process has to run without its sandbox. The backend tries the
// sandbox's launcher once before the first web view (a sandbox that cannot start would leave the
// window blank) and hands the outcome here, so the wording is the same on every backend.

#include <optional>
#include <string>
#include <string_view>

namespace hull {

// The outcome of one trial run of the sandbox's launcher.
struct SandboxTrial {
    enum class Outcome {
        works,            // the launcher set up its namespaces and ran a program in them
        launcher_missing, // the launcher is not installed (or cannot be executed)
        proxy_missing,    // the bus filter the sandbox needs is not installed
        launcher_failed,  // the launcher ran and refused, or did not finish in time
    };
    Outcome outcome = Outcome::works;
    std::string launcher_path;
    std::string proxy_path;
    // What the launcher wrote to standard error, as read; only for launcher_failed.
    std::string launcher_output;
    // The launcher's exit code, or the negated number of the signal that ended it; only for
    // launcher_failed.
    int status = 0;
};

// The one line (without its line break) that says the sandbox is off and why, or nothing when the
// sandbox works. The launcher's own words are cut to their first line and to a readable length, and
// stripped of control characters, so a broken launcher cannot spill over the terminal.
[[nodiscard]] std::optional<std::string> sandbox_off_notice(const SandboxTrial& trial);

} // namespace hull
