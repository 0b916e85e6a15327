#pragma once

// The core's menu trees shown as GTK menus (see menu.cpp).

#include "hull/backend.hpp"
#include "hull/menu/menu.hpp"

#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace hull::gtk {

// Builds GTK menus from menu trees and keeps every widget it built in line with its node: one node may
// show in several places at once (two windows' menu bars and an open pop-up).
class MenuWidgets {
public:
    // What a chosen item leads to: a predefined item's job, done for the window it was chosen in, or
    // a report of any other item.
    struct Actions {
        std::function<void(const std::string& window, const MenuNode& item)> predefined;
        MenuChoice chosen;
    };

    explicit MenuWidgets(Actions actions);
    MenuWidgets(const MenuWidgets&) = delete;
    MenuWidgets& operator=(const MenuWidgets&) = delete;
    ~MenuWidgets();

    // A new menu bar (floating) with `menu`'s items, for the window `window`, its accelerators in
    // `accelerators` (the window's group).
    [[nodiscard]] GtkWidget* menu_bar(const std::string& window, const std::shared_ptr<MenuNode>& menu,
                                      GtkAccelGroup* accelerators);
    // Pops `menu` up over `over` (the window's web view) at `at`, or at the pointer. The pop-up goes
    // once it is closed.
    // Fails when `over` is not on screen.
    [[nodiscard]] Status popup(const std::string& window, const std::shared_ptr<MenuNode>& menu, GtkWidget* over,
                               GtkAccelGroup* accelerators, std::optional<Point> at);
    // `node` changed: every widget that shows it follows.
    void changed(const MenuNode& node);

private:
    // A widget this object built for a node: an item, or a menu shell that lists a node's items.
    struct Shown {
        // The row of an item in its menu, or the shell that lists a node's items (a menu bar, a pop-up,
        // a submenu).
        enum class Kind { item, shell };

        const MenuNode* node;
        GtkWidget* widget;
        Kind kind;
        std::string window;
        GtkAccelGroup* accelerators;
    };

    void fill(GtkWidget* shell, const MenuNode& holder, const std::string& window, GtkAccelGroup* accelerators);
    // Brings the items of `shell` in line with its node's: rows of items that stay are kept as they are,
    // so a change costs the rows it adds and removes, not a rebuild of the whole menu.
    void update_items(const Shown& shell);
    // Puts `rows`, the rows of `shell` in their order, in place: those at `new_at` (in order) are not in
    // the shell yet, the others are, in the same order among themselves.
    static void place_rows(GtkMenuShell* shell, const std::vector<GtkWidget*>& rows,
                           const std::vector<std::size_t>& new_at);
    [[nodiscard]] GtkWidget* item_widget(const std::shared_ptr<MenuNode>& node, const std::string& window,
                                         GtkAccelGroup* accelerators);
    void remember(const std::shared_ptr<MenuNode>& node, GtkWidget* widget, Shown::Kind kind, const std::string& window,
                  GtkAccelGroup* accelerators);
    void show_state(const Shown& shown);

    void on_activate(GtkMenuItem* item);
    void on_destroy(GtkWidget* widget);

    Actions m_actions;
    // Every widget built and not yet destroyed, and the widgets of each node.
    std::unordered_map<GtkWidget*, Shown> m_shown;
    std::unordered_multimap<const MenuNode*, GtkWidget*> m_widgets_of;
    bool m_updating = false; // a check item's mark is being set by changed(), not by the user
};

} // namespace hull::gtk
