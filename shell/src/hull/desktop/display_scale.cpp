#include "hull/desktop/display_scale.hpp"

#include <algorithm>
#include <cmath>

namespace hull {
namespace {

// The resolution at which a page keeps its own size: CSS defines its pixel at 96 to the inch.
constexpr double css_pixels_per_inch = 96;

// No display shows a window larger than this on a side (the X protocol's limit); a resolution far out of
// the ordinary asks for no more.
constexpr double longest_length = 65535;

int rounded_length(double length)
{
    if (!(length >= 1)) // not a number either
        return 1;
    return static_cast<int>(std::round(std::min(length, longest_length)));
}

} // namespace

double page_zoom_for_resolution(double dots_per_inch)
{
    if (!std::isfinite(dots_per_inch) || dots_per_inch <= 0)
        return 1;
    return dots_per_inch / css_pixels_per_inch;
}

int toolkit_length(int css_pixels, double page_zoom) { return rounded_length(css_pixels * page_zoom); }

int rezoomed_length(int length, double from, double to)
{
    if (!(from > 0) || !(to > 0))
        return length;
    return rounded_length(length * (to / from));
}

} // namespace hull
