#pragma once

// How a desktop scales what a window shows, and the window sizes that follow from it. Two factors
// multiply. The toolkit's whole device scale (GDK_SCALE, a desktop at 200 %) makes every toolkit pixel
// cover several physical ones. The page zoom is what the web engine applies for the font resolution
// the desktop states (Xft.dpi, the XSETTINGS value Xft/DPI, a text scaling factor): at 144 dots per
// inch WebKitGTK lays every page out at 1.5 toolkit pixels to the CSS pixel. A fractional desktop scale
// on X11 (125 %, 150 %) is the second factor alone.

namespace hull {

struct DisplayScale {
    int device = 1;       // physical pixels per toolkit pixel
    double page_zoom = 1; // toolkit pixels per CSS pixel

    // Physical pixels per CSS pixel: the scale factor page script is told.
    [[nodiscard]] double factor() const { return device * page_zoom; }
};

// The zoom WebKitGTK gives pages at `dots_per_inch` (96 gives 1); 1 when the desktop states no
// resolution (zero, negative, not a number), as the engine then keeps pages at their own size.
[[nodiscard]] double page_zoom_for_resolution(double dots_per_inch);

// A length of CSS pixels (a size in a window's description) in toolkit pixels at `page_zoom`, rounded
// to the nearest pixel and at least 1.
[[nodiscard]] int toolkit_length(int css_pixels, double page_zoom);

// A length of toolkit pixels shown at page zoom `from`, as long as it must be at `to` to hold the same
// CSS pixels, rounded and at least 1: a window keeps the size of its page when the zoom changes.
[[nodiscard]] int rezoomed_length(int length, double from, double to);

} // namespace hull
