/*
 * Words the notice for a sandbox that is off. The outcome of the trial picks the reason: a missing
 * program is named by its path, while a launcher that failed is explained by its own output, or by
 * its signal or exit status when no usable words are left.
 */
#include "hull/webview/sandbox_notice.hpp"

#include "hull/base/text.hpp"

namespace hull {
namespace {

// Enough for the launcher's usual one-sentence reasons; longer output is not a reason any more.
constexpr std::size_t launcher_words_limit = 160;

// The first non-empty line of `output`, without control characters, at most launcher_words_limit
// bytes (cut at a character boundary).
std::string first_line(std::string_view output)
{
    std::string line;
    // Cleaned to valid UTF-8 before the loop, which the cut below relies on to find character
    // boundaries.
    for (char c : utf8_lossy(output)) {
        if (c == '\n' || c == '\r') {
            // Line breaks before the first kept character are skipped; the first one after it ends
            // the search.
            if (!line.empty())
                break;
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            continue;
        line.push_back(c);
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    if (line.size() > launcher_words_limit) {
        std::size_t cut = launcher_words_limit;
        // Bytes of the form 10xxxxxx continue a character. If a two-byte character starts at byte
        // 159, byte 160 is its second half, so the cut moves back to 159 and the whole character
        // goes.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        line.resize(cut);
        line += "...";
    }
    return line;
}

std::string launcher_failure(const SandboxTrial& trial)
{
    std::string reason = trial.launcher_path + " cannot set up the sandbox here";
    const std::string words = first_line(trial.launcher_output);
    if (!words.empty())
        return reason + " (" + words + ")";
    // A negative status is a negated signal number: -9 reads as "signal 9".
    if (trial.status < 0)
        return reason + " (it was ended by signal " + std::to_string(-trial.status) + ")";
    return reason + " (it exited with status " + std::to_string(trial.status) + ")";
}

} // namespace

std::optional<std::string> sandbox_off_notice(const SandboxTrial& trial)
{
    std::string reason;
    switch (trial.outcome) {
    case SandboxTrial::Outcome::works:
        return std::nullopt;
    case SandboxTrial::Outcome::launcher_missing:
        reason = trial.launcher_path + " is not installed";
        break;
    case SandboxTrial::Outcome::proxy_missing:
        reason = trial.proxy_path + " is not installed";
        break;
    case SandboxTrial::Outcome::launcher_failed:
        reason = launcher_failure(trial);
        break;
    }
    return "hull: the web process runs without its sandbox: " + reason;
}

} // namespace hull
