#pragma once

// The core's menu trees shown as GTK menus (see menu.cpp).

#include "hull/backend.hpp"
#include "hull/gtk/menu_rows.hpp"
#include "hull/menu/menu.hpp"

#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace hull::gtk {

// Builds GTK menus from menu trees and keeps every widget it built in line with its node: one node may
// show in several places at once (two windows' menu bars and an open pop-up). A long menu gains its
// rows over several turns of the main loop (see MenuRows); a menu opened meanwhile shows the rows
// built so far and grows as the rest come. An item's accelerator answers once its row is built.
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

    // Brings the rows of `shell` in line with its node's items (see MenuRows::update).
    void update_items(const Shown& shell);
    // The widget of `item`'s row in `shell`, for MenuRows; null once `shell` is gone.
    [[nodiscard]] GtkWidget* row_widget(GtkWidget* shell, const std::shared_ptr<MenuNode>& item);
    // Takes the row of `item` out of `shell`.
    void destroy_row(GtkWidget* shell, const MenuNode* item);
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
    // The rows of every shell built. Last, so that it goes first: its idle source must not outlive the
    // widgets' records it calls back into.
    MenuRows m_rows;
};

} // namespace hull::gtk
