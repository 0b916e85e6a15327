// The parts of a menu item that GTK keeps apart from its label: its accelerator, bound in the
// window's group and remembered on the item so that a change can unbind it, and its icon.

#include "hull/gtk/menu_item_parts.hpp"

#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/rgba_pixbuf.hpp"

#include <algorithm>

namespace hull::gtk {
namespace {

// What belongs to an item is kept on the widget itself as GObject data under these keys, so it
// goes when the item goes. The accelerator's key and modifiers are numbers packed into pointers,
// and zero, which is also what a missing entry reads as, means nothing is bound. The label and
// picture are borrowed pointers to the item's own children.
constexpr const char* accel_key_key = "hull-menu-accel-key";
constexpr const char* accel_mods_key = "hull-menu-accel-mods";
constexpr const char* label_key = "hull-menu-label"; // an icon item's label
constexpr const char* image_key = "hull-menu-image"; // an icon item's picture

GdkModifierType modifiers_of(const Accelerator& accelerator)
{
    // Gathered in an int, since C++ does not turn the result of or-ing flags back into the enum by
    // itself.
    int mods = 0;
    if (accelerator.ctrl)
        mods |= GDK_CONTROL_MASK;
    if (accelerator.shift)
        mods |= GDK_SHIFT_MASK;
    if (accelerator.alt)
        mods |= GDK_MOD1_MASK;
    if (accelerator.super)
        mods |= GDK_SUPER_MASK;
    return GdkModifierType(mods);
}

} // namespace

// Only the key and modifiers are remembered, not the group, so `group` must be the one the item
// was last bound in.
void set_accelerator(GtkWidget* item, GtkAccelGroup* group, const std::optional<Accelerator>& accelerator)
{
    const guint old_key = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), accel_key_key));
    const auto old_mods = GdkModifierType(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), accel_mods_key)));
    const guint key = accelerator ? gdk_keyval_from_name(accelerator->key.c_str()) : 0;
    const GdkModifierType mods = accelerator ? modifiers_of(*accelerator) : GdkModifierType(0);
    if (key == old_key && mods == old_mods)
        return;
    // The old binding goes first, or the former keys would still activate the item beside the new
    // ones.
    if (old_key != 0)
        gtk_widget_remove_accelerator(item, group, old_key, old_mods);
    // The core only passes keysym names; one GDK does not know is left unbound rather than guessed.
    const bool usable = key != 0 && key != GDK_KEY_VoidSymbol;
    if (usable)
        gtk_widget_add_accelerator(item, "activate", group, key, mods, GTK_ACCEL_VISIBLE);
    // Records what was bound, not what was asked for: after an unknown key name this holds 0, so
    // the next change does not try to remove a binding that was never made.
    g_object_set_data(G_OBJECT(item), accel_key_key, GUINT_TO_POINTER(usable ? key : 0));
    g_object_set_data(G_OBJECT(item), accel_mods_key, GUINT_TO_POINTER(usable ? guint(mods) : 0));
}

void set_icon(GtkImage* image, const MenuIcon& icon)
{
    // A theme name wins when the icon has a picture too.
    if (!icon.theme_name.empty()) {
        gtk_image_set_from_icon_name(image, icon.theme_name.c_str(), GTK_ICON_SIZE_MENU);
        return;
    }
    if (!icon.image) {
        gtk_image_clear(image);
        return;
    }
    const RgbaImage& pixels = *icon.image;
    const GBytesPtr bytes(g_bytes_new(pixels.rgba.data(), pixels.rgba.size()));
    GObjectPtr<GdkPixbuf> pixbuf = pixbuf_from_rgba(bytes.get(), pixels.width, pixels.height);
    // A menu shows small icons; a larger picture is scaled down keeping its proportions.
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(image));
    // In device pixels: 32 at a scale factor of 2.
    const int limit = menu_icon_size * scale;
    if (pixels.width > std::uint32_t(limit) || pixels.height > std::uint32_t(limit)) {
        // The longer side decides: at scale 2, 64x32 gives a factor of 0.5 and becomes 32x16. A
        // very flat picture could round down to a height of 0, hence the minimum of 1.
        const double factor = double(limit) / std::max(pixels.width, pixels.height);
        pixbuf.reset(gdk_pixbuf_scale_simple(pixbuf.get(),
                                             std::max(1, int(pixels.width * factor)),
                                             std::max(1, int(pixels.height * factor)),
                                             GDK_INTERP_BILINEAR));
    }
    // Passing the scale makes 32 device pixels take up 16 logical ones.
    GlibPtr<cairo_surface_t, cairo_surface_destroy> surface(
        gdk_cairo_surface_create_from_pixbuf(pixbuf.get(), scale, nullptr));
    gtk_image_set_from_surface(image, surface.get());
}

GtkWidget* new_icon_item(const char* text)
{
    GtkWidget* item = gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* image = gtk_image_new();
    // Governs theme icons only; a surface is drawn at its own size, which is why set_icon scales
    // pictures itself.
    gtk_image_set_pixel_size(GTK_IMAGE(image), menu_icon_size);
    GtkWidget* label = gtk_accel_label_new(text);
    gtk_label_set_use_underline(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    // The label shows the accelerators of the widget it is pointed at, here the item that
    // set_accelerator binds.
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
    g_object_set_data(G_OBJECT(item), label_key, label);
    g_object_set_data(G_OBJECT(item), image_key, image);
    return item;
}

GtkLabel* icon_item_label(GtkWidget* item)
{
    return static_cast<GtkLabel*>(g_object_get_data(G_OBJECT(item), label_key));
}

GtkImage* icon_item_image(GtkWidget* item)
{
    return static_cast<GtkImage*>(g_object_get_data(G_OBJECT(item), image_key));
}

} // namespace hull::gtk
