/*
 * Checks that hull::SemVer::parse splits a version into its parts and refuses malformed text with
 * an error that quotes it.
 */
#include "hull/config.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SemVer, ParsesTheConfiguredVersion)
{
    const auto version = hull::SemVer::parse("1.2.0");
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(version.value(), (hull::SemVer{1, 2, 0, "", ""}));
    EXPECT_EQ(version.value().to_string(), "1.2.0");
}

TEST(SemVer, KeepsPreReleaseAndBuild)
{
    const auto version = hull::SemVer::parse("2.0.1-rc.1+build.7");
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(version.value().pre_release, "rc.1");
    EXPECT_EQ(version.value().build, "build.7");
}

TEST(SemVer, RejectsWhatIsNotASemanticVersion)
{
    // Among the refused forms are a leading zero ("01.2.3"), an empty middle number ("1..3") and a
    // "-" or "+" with nothing after it.
    for (std::string_view text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.x.3", "1.2.3-", "1.2.3+", "a.b.c", "1..3"}) {
        SCOPED_TRACE(text);
        const auto version = hull::SemVer::parse(text);
        ASSERT_FALSE(version.ok());
        EXPECT_EQ(version.error(), "invalid semantic version: " + std::string(text));
    }
}

} // namespace
