#pragma once

// The desktop's light or dark preference, read from the settings portal and GTK's settings and
// followed while the program runs (see appearance.cpp).

#include "hull/desktop/appearance.hpp"
#include "hull/gtk/gobject_ptr.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace hull::gtk {

// Reads what the desktop says about light and dark, keeps GTK's settings in line with the decision
// (the web views take `prefers-color-scheme` from them), and follows the portal's and GTK's changes.
// Made once GTK is initialised; lives as long as the backend.
class DesktopAppearance {
public:
    DesktopAppearance();
    DesktopAppearance(const DesktopAppearance&) = delete;
    DesktopAppearance& operator=(const DesktopAppearance&) = delete;
    ~DesktopAppearance();

    // Starts reading and following the settings portal; its answer arrives later. Called once the
    // first web view exists, never earlier (see appearance.cpp).
    void ask_portal();

    // The desktop's facts as last read: GTK's as the user configured them, the portal's as it said.
    [[nodiscard]] const ThemeFacts& facts() const { return m_facts; }

private:
    void apply();
    void use_bus(GDBusConnection* bus);
    void read_portal(const char* method);
    void take_portal_value(GVariant* value);

    void on_bus(GObject*, GAsyncResult* result);
    void on_read(GObject* bus, GAsyncResult* result);
    void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                            GVariant* parameters);
    void on_theme_name(GObject*, GParamSpec*);

    GtkSettings* m_settings = nullptr; // GTK's, for the default screen
    ThemeFacts m_facts;
    GObjectPtr<GCancellable> m_cancellable;
    GObjectPtr<GDBusConnection> m_bus;
    guint m_subscription = 0;
    gulong m_theme_name_handler = 0;
    bool m_portal_asked = false;
    bool m_applying = false;      // the settings are being changed by apply(), not by the desktop
    bool m_name_replaced = false; // apply() set a light theme name in place of the user's dark one
};

} // namespace hull::gtk
