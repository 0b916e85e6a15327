// The desktop's light or dark preference. WebKitGTK decides a page's `prefers-color-scheme` from GTK's
// settings alone: dark when gtk-application-prefer-dark-theme is set, when gtk-theme-name ends in a
// dark variant, or when GTK_THEME does; it follows changes of the first two at once, without a
// reload. It does not ask the freedesktop settings portal, where today's desktops keep the
// preference. So the portal is read here, the core decides (decide_color_scheme), and the decision
// is written back into GTK's settings, where the web views and GTK itself pick it up.

#include "hull/gtk/appearance.hpp"

#include "hull/gtk/process.hpp"
#include "hull/gtk/signal.hpp"

namespace hull::gtk {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
// Only an upper bound: the call never holds up the window, its answer is applied when it comes.
constexpr int portal_timeout_ms = 5000;

constexpr const char* prefer_dark_property = "gtk-application-prefer-dark-theme";
constexpr const char* theme_name_property = "gtk-theme-name";

std::string string_setting(GtkSettings* settings, const char* property)
{
    gchar* value = nullptr;
    g_object_get(settings, property, &value, nullptr);
    const GCharPtr owned(value);
    return owned ? owned.get() : "";
}

bool bool_setting(GtkSettings* settings, const char* property)
{
    gboolean value = FALSE;
    g_object_get(settings, property, &value, nullptr);
    return value != FALSE;
}

} // namespace

DesktopAppearance::DesktopAppearance()
    : m_settings(gtk_settings_get_default())
    , m_cancellable(g_cancellable_new())
{
    if (!m_settings)
        return;
    // Read before apply() first writes them: from here on the preference setting is ours.
    m_facts.prefers_dark = bool_setting(m_settings, prefer_dark_property);
    m_facts.name = string_setting(m_settings, theme_name_property);
    const char* forced = g_getenv("GTK_THEME");
    m_facts.forced_name = forced ? forced : "";
    m_theme_name_handler =
        connect_member<&DesktopAppearance::on_theme_name>(m_settings, "notify::gtk-theme-name", this);
    apply();
}

void DesktopAppearance::ask_portal()
{
    if (m_portal_asked)
        return;
    m_portal_asked = true;
    // The portal's answer comes later, so the window never waits for it; it usually arrives before
    // the web process has painted the page.
    // Not before the first web view exists: connecting runs on a GDBus worker thread that registers
    // GIO types, and GLib deadlocks when the same type is being registered there and inside a class
    // initialiser on this thread, as WebKit's website data manager does for its inspector server.
    // Without a session bus (start-up then set the address to one that fails, see process.cpp) there
    // is no portal to ask, and asking would only fail.
    if (m_settings && !owns_session_bus_variable())
        g_bus_get(G_BUS_TYPE_SESSION, m_cancellable.get(), member_callback<&DesktopAppearance::on_bus>(), this);
}

DesktopAppearance::~DesktopAppearance()
{
    // Calls still under way end with "cancelled" and leave this object alone.
    g_cancellable_cancel(m_cancellable.get());
    if (m_subscription)
        g_dbus_connection_signal_unsubscribe(m_bus.get(), m_subscription);
    if (m_theme_name_handler)
        g_signal_handler_disconnect(m_settings, m_theme_name_handler);
}

void DesktopAppearance::apply()
{
    const bool dark = decide_color_scheme(m_facts) == ColorScheme::dark;
    m_applying = true;
    // Written only when it changes: every write makes each web view restyle its page.
    if (bool_setting(m_settings, prefer_dark_property) != dark)
        g_object_set(m_settings, prefer_dark_property, dark ? TRUE : FALSE, nullptr);
    // A light decision against a theme named dark (the portal says light): WebKit would still read
    // the name as dark, so the light counterpart stands in for it until the decision turns dark.
    const std::optional<std::string> light_name = dark ? std::nullopt : light_counterpart(m_facts.name);
    if (light_name && !m_name_replaced) {
        g_object_set(m_settings, theme_name_property, light_name->c_str(), nullptr);
        m_name_replaced = true;
    } else if (!light_name && m_name_replaced) {
        g_object_set(m_settings, theme_name_property, m_facts.name.c_str(), nullptr);
        m_name_replaced = false;
    }
    m_applying = false;
}

void DesktopAppearance::use_bus(GDBusConnection* bus)
{
    m_bus.reset(bus);
    // The connection is shared with the rest of the program: losing the bus must not end it.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    m_subscription = g_dbus_connection_signal_subscribe(bus,
                                                        portal_name,
                                                        settings_interface,
                                                        "SettingChanged",
                                                        portal_path,
                                                        appearance_namespace,
                                                        G_DBUS_SIGNAL_FLAGS_NONE,
                                                        member_callback<&DesktopAppearance::on_setting_changed>(),
                                                        this,
                                                        nullptr);
    read_portal("ReadOne");
}

void DesktopAppearance::read_portal(const char* method)
{
    g_dbus_connection_call(m_bus.get(),
                           portal_name,
                           portal_path,
                           settings_interface,
                           method,
                           g_variant_new("(ss)", appearance_namespace, color_scheme_key),
                           G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE,
                           portal_timeout_ms,
                           m_cancellable.get(),
                           member_callback<&DesktopAppearance::on_read>(),
                           this);
}

// ReadOne answers the value in a variant; the older Read wraps that once more. Anything but an
// unsigned 32-bit number in there is not a color scheme, and leaves the facts as they are.
void DesktopAppearance::take_portal_value(GVariant* value)
{
    GVariantPtr inner(g_variant_ref(value));
    while (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT))
        inner.reset(g_variant_get_variant(inner.get()));
    if (!g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32))
        return;
    m_facts.portal_color_scheme = g_variant_get_uint32(inner.get());
    apply();
}

void DesktopAppearance::on_bus(GObject*, GAsyncResult* result)
{
    GErrorHolder error;
    GDBusConnection* bus = g_bus_get_finish(result, error.out());
    if (!bus)
        return; // cancelled (the object is gone) or no bus: GTK's settings decide
    use_bus(bus);
}

void DesktopAppearance::on_read(GObject* bus, GAsyncResult* result)
{
    GErrorHolder error;
    const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
    if (error.matches(G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return;
    if (!reply) {
        // A portal of the first version has only Read. Any other failure (no portal, no such
        // setting) leaves the decision to GTK's settings.
        if (error.matches(G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD))
            read_portal("Read");
        return;
    }
    GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
    take_portal_value(value.get());
}

void DesktopAppearance::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                           GVariant* parameters)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)")))
        return;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
    const GVariantPtr owned(value);
    if (g_strcmp0(key, color_scheme_key) == 0)
        take_portal_value(owned.get());
}

// The desktop changed GTK's theme (XSETTINGS, GSettings): a new fact.
void DesktopAppearance::on_theme_name(GObject*, GParamSpec*)
{
    if (m_applying)
        return;
    m_facts.name = string_setting(m_settings, theme_name_property);
    m_name_replaced = false;
    apply();
}

} // namespace hull::gtk
