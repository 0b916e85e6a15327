#pragma once

// The page zoom WebKitGTK applies for the desktop's font resolution, and a window that follows it (see
// page_zoom.cpp).

#include <gtk/gtk.h>

namespace hull::gtk {

// The zoom WebKitGTK gives every page on `screen`: the resolution the desktop states there over 96.
[[nodiscard]] double page_zoom_of(GdkScreen* screen);

// Keeps a window's size in step with the page zoom of its screen. When the desktop's resolution changes
// while the window is open, the window grows or shrinks by the same ratio at once, so that its page
// keeps the size in CSS pixels it had. A maximised, fullscreen or tiled window keeps the size the
// desktop gave it. Lives no longer than the window.
class PageZoomFollower {
public:
    explicit PageZoomFollower(GtkWindow* window);
    PageZoomFollower(const PageZoomFollower&) = delete;
    PageZoomFollower& operator=(const PageZoomFollower&) = delete;
    ~PageZoomFollower();

    // The page zoom the window is sized for.
    [[nodiscard]] double page_zoom() const { return m_page_zoom; }

private:
    void on_resolution_changed(GdkScreen* screen, GParamSpec*);

    GtkWindow* m_window;
    GdkScreen* m_screen; // outlives the window
    double m_page_zoom;
};

} // namespace hull::gtk
