// WebKitGTK zooms every page by the font resolution the desktop states, over the 96 dots per inch of a
// CSS inch: X11 desktops at 125 % or 150 % say so through Xft.dpi (the X resource, or the XSETTINGS value
// Xft/DPI of a settings daemon), and GTK passes it on as the screen's resolution. The engine reads the
// same value (its screenDPI()) and follows a change at once, so a window sized in CSS pixels must
// follow it too, or its page shrinks to 1 / zoom of the window.

#include "hull/gtk/page_zoom.hpp"

#include "hull/desktop/display_scale.hpp"
#include "hull/gtk/signal.hpp"

namespace hull::gtk {

double page_zoom_of(GdkScreen* screen)
{
    return screen ? page_zoom_for_resolution(gdk_screen_get_resolution(screen)) : 1;
}

PageZoomFollower::PageZoomFollower(GtkWindow* window)
    : m_window(window)
    , m_screen(gtk_window_get_screen(window))
    , m_page_zoom(page_zoom_of(m_screen))
{
    connect_member<&PageZoomFollower::on_resolution_changed>(m_screen, "notify::resolution", this);
}

PageZoomFollower::~PageZoomFollower() { g_signal_handlers_disconnect_by_data(m_screen, this); }

void PageZoomFollower::on_resolution_changed(GdkScreen* screen, GParamSpec*)
{
    const double from = m_page_zoom;
    m_page_zoom = page_zoom_of(screen);
    if (m_page_zoom == from)
        return;
    static constexpr auto desktop_sized =
        GdkWindowState(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED);
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(m_window));
    if (surface && (gdk_window_get_state(surface) & desktop_sized))
        return;
    int width = 0, height = 0;
    gtk_window_get_size(m_window, &width, &height);
    gtk_window_resize(m_window, rezoomed_length(width, from, m_page_zoom), rezoomed_length(height, from, m_page_zoom));
}

} // namespace hull::gtk
