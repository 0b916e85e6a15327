#pragma once

// A menu item's accelerator and icon, and the item that shows an icon beside its label (see menu_item_parts.cpp).

#include "hull/menu/menu.hpp"

#include <gtk/gtk.h>
#include <optional>

namespace hull::gtk {

// The size, in logical pixels, of the icon an icon item shows.
constexpr int menu_icon_size = 16;

// Binds `accelerator` to `item` in `group` in place of what it had, if anything; none unbinds it.
void set_accelerator(GtkWidget* item, GtkAccelGroup* group, const std::optional<Accelerator>& accelerator);
// Shows `icon` in `image`: a theme icon by name, or a picture scaled down to a menu icon's size.
void set_icon(GtkImage* image, const MenuIcon& icon);

// A new menu item that shows a picture (see set_icon) beside its label `text`, which has a mnemonic.
[[nodiscard]] GtkWidget* new_icon_item(const char* text);
// The label and the picture of an item made by new_icon_item; null for any other item.
[[nodiscard]] GtkLabel* icon_item_label(GtkWidget* item);
[[nodiscard]] GtkImage* icon_item_image(GtkWidget* item);

} // namespace hull::gtk
