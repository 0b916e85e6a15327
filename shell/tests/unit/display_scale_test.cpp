#include "hull/desktop/display_scale.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// The desktop states a resolution (Xft.dpi) and the window is made to hold the page's 1000 x 700 CSS
// pixels at the zoom the engine then applies.
TEST(DisplayScale, AWindowHoldsItsPagesCssPixelsAtTheDesktopsResolution)
{
    struct Case {
        double dots_per_inch;
        double page_zoom;
        int width, height;
    };
    const std::vector<Case> cases{
        {96, 1, 1000, 700},     // 100 %
        {120, 1.25, 1250, 875}, // 125 %
        {144, 1.5, 1500, 1050}, // 150 %
        {192, 2, 2000, 1400},   // 200 % stated as a resolution alone
        {72, 0.75, 750, 525},
        {100, 100.0 / 96, 1042, 729},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dots_per_inch);
        const double zoom = hull::page_zoom_for_resolution(c.dots_per_inch);
        EXPECT_DOUBLE_EQ(zoom, c.page_zoom);
        EXPECT_EQ(hull::toolkit_length(1000, zoom), c.width);
        EXPECT_EQ(hull::toolkit_length(700, zoom), c.height);
    }
}

TEST(DisplayScale, NoStatedResolutionLeavesPagesAtTheirOwnSize)
{
    for (double unstated : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(hull::page_zoom_for_resolution(unstated), 1) << unstated;
}

TEST(DisplayScale, TheScaleFactorIsTheDeviceScaleTimesThePageZoom)
{
    EXPECT_EQ((hull::DisplayScale{}).factor(), 1);
    EXPECT_EQ((hull::DisplayScale{.device = 2}).factor(), 2);
    EXPECT_EQ((hull::DisplayScale{.device = 2, .page_zoom = 1.5}).factor(), 3);
}

// A change of resolution while the window is open: it keeps its page's CSS size, whatever the user had
// resized it to.
TEST(DisplayScale, AWindowFollowsAChangeOfZoomByTheSameRatio)
{
    EXPECT_EQ(hull::rezoomed_length(1000, 1, 1.5), 1500);
    EXPECT_EQ(hull::rezoomed_length(1500, 1.5, 1.25), 1250);
    EXPECT_EQ(hull::rezoomed_length(801, 1.25, 1), 641); // 640.8
    EXPECT_EQ(hull::rezoomed_length(700, 1, 1), 700);
    EXPECT_EQ(hull::rezoomed_length(700, 0, 2), 700); // no zoom to come from: unchanged
}

// A resolution far out of the ordinary (or a length of nothing) still gives a window a display can
// show.
TEST(DisplayScale, LengthsStayWithinWhatADisplayShows)
{
    EXPECT_EQ(hull::toolkit_length(1000, 1e9), 65535);
    EXPECT_EQ(hull::toolkit_length(1000, 1e-9), 1);
    EXPECT_EQ(hull::toolkit_length(0, 1.5), 1);
    EXPECT_EQ(hull::toolkit_length(1000, std::nan("")), 1);
    EXPECT_EQ(hull::rezoomed_length(1000, 1e-300, 1e300), 65535);
}

} // namespace
