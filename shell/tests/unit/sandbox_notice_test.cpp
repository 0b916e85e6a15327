/*
 * Checks the text hull::sandbox_off_notice makes from a sandbox trial. Each trial is plain data
 * built by trial_of, which fixes both program paths so that the expected sentences can name them;
 * no launcher is run. The result is an optional: empty for a working sandbox, otherwise one line
 * made of a fixed prefix and a reason.
 */
#include "hull/webview/sandbox_notice.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using Outcome = hull::SandboxTrial::Outcome;

hull::SandboxTrial trial_of(Outcome outcome, std::string output = "", int status = 0)
{
    return {.outcome = outcome,
            .launcher_path = "/usr/bin/bwrap",
            .proxy_path = "/usr/bin/xdg-dbus-proxy",
            .launcher_output = std::move(output),
            .status = status};
}

TEST(SandboxNotice, NothingToSayWhenTheSandboxWorks)
{
    // The outcome alone decides here: output and a non-zero status are present, yet no notice may
    // come of them.
    EXPECT_EQ(hull::sandbox_off_notice(trial_of(Outcome::works, "noise", 1)), std::nullopt);
}

TEST(SandboxNotice, SaysTheSandboxIsOffAndWhyInOneLine)
{
    const std::string prefix = "hull: the web process runs without its sandbox: ";
    const std::string refused = "/usr/bin/bwrap cannot set up the sandbox here";
    struct Case {
        hull::SandboxTrial trial;
        std::string expected;
    };
    // A failed launcher is explained by its output if that has words, otherwise by its status. A
    // negative status carries a signal number, so -9 reads as signal 9 while 1 reads as an exit
    // status.
    const Case cases[] = {
        {trial_of(Outcome::launcher_missing), "/usr/bin/bwrap is not installed"},
        {trial_of(Outcome::proxy_missing), "/usr/bin/xdg-dbus-proxy is not installed"},
        {trial_of(Outcome::launcher_failed, "bwrap: No permissions to create new namespace\n", 1),
         refused + " (bwrap: No permissions to create new namespace)"},
        // Only the first line with words counts, without the terminal's control characters.
        {trial_of(
             Outcome::launcher_failed, "\n\r\n\x1b[31mbwrap: setting up uid map: Permission denied\x1b[0m\nmore\n", 1),
         refused + " ([31mbwrap: setting up uid map: Permission denied[0m)"},
        {trial_of(Outcome::launcher_failed, "", 1), refused + " (it exited with status 1)"},
        {trial_of(Outcome::launcher_failed, " \n", -9), refused + " (it was ended by signal 9)"},
    };
    for (const Case& c : cases) {
        const auto notice = hull::sandbox_off_notice(c.trial);
        ASSERT_TRUE(notice.has_value()) << c.expected;
        EXPECT_EQ(*notice, prefix + c.expected);
    }
}

TEST(SandboxNotice, LongOrBrokenLauncherOutputStaysShortAndValid)
{
    // 300 two-byte characters: the cut must not split one.
    std::string long_words;
    for (int i = 0; i < 300; ++i)
        long_words += "\xC3\xA9";
    const auto notice = hull::sandbox_off_notice(trial_of(Outcome::launcher_failed, long_words + "\xff", 1));
    ASSERT_TRUE(notice.has_value());
    // The limit covers prefix and reason together, against 600 bytes of valid input.
    EXPECT_LT(notice->size(), 300u);
    EXPECT_EQ(notice->find('\n'), std::string::npos);
    // A whole character directly before the dots shows that the cut fell between characters.
    EXPECT_NE(notice->find("\xC3\xA9..."), std::string::npos);
    EXPECT_EQ(notice->find("\xff"), std::string::npos);
}

} // namespace
