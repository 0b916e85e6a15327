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
#include <unordered_set>
#include <vector>

namespace hull::gtk {

// Builds GTK menus from menu trees and keeps every widget it built in line with its node: one node may
// show in several places at once (two windows' menu bars and an open pop-up). A long menu gains its
// rows over several turns of the main loop (see update_items); a menu opened meanwhile shows the rows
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

    // Brings the items of `shell` in line with its node's: rows of items that stay are kept as they are,
    // rows of items that left go at once, and the rows still missing are built by build_rows, a slice
    // a turn. So a change costs the rows it adds and removes, not a rebuild of the whole menu, and a
    // long menu holds the main thread for a slice at a time, not for all its rows.
    void update_items(const Shown& shell);
    // Builds missing rows of `shell` until the turn's time is up. True once no row is missing.
    bool build_rows(GtkWidget* shell);
    // Called from the main loop while a shell has rows to build: builds the next slice.
    gboolean on_build_turn();
    [[nodiscard]] GtkWidget* item_widget(const std::shared_ptr<MenuNode>& node, const std::string& window,
                                         GtkAccelGroup* accelerators);
    void remember(const std::shared_ptr<MenuNode>& node, GtkWidget* widget, Shown::Kind kind, const std::string& window,
                  GtkAccelGroup* accelerators);
    void show_state(const Shown& shown);

    void on_activate(GtkMenuItem* item);
    void on_destroy(GtkWidget* widget);

    // The rows of a shell, kept beside it so that a change is matched against plain lists and not
    // against the widgets: in a menu of 50,000 rows, looking up each row's item cost 70 ms a change.
    // The rows are those of `items` that are `built`, in order; the others are still to come. The
    // first rows of the menu come first, so that a menu opened meanwhile shows its top as it will
    // stay; the rest are built from the last missing one backward, each put in at the place of its gap.
    // GTK walks its list of a shell's rows from the top to the place of each insertion, so a row put in
    // at the end of a long list would cost the whole walk: built backward, every row goes in just
    // after those first few.
    struct ShellRows {
        std::vector<const MenuNode*> items; // the node's items when the rows were last planned
        std::vector<char> built;            // for each of `items`: whether its row is in the shell
        std::size_t front = 0;              // the items before it are done with...
        std::size_t rows_before_front = 0;  // ...and have this many rows
        std::size_t next = 0;               // the items from here on are done with
        std::size_t rows_before = 0;        // rows in the shell for the items before `next`

        [[nodiscard]] bool complete() const { return front == next; }
    };
    // Takes the row of `item` out of `shell`.
    void destroy_row(GtkWidget* shell, const MenuNode* item);

    Actions m_actions;
    // Every widget built and not yet destroyed, and the widgets of each node.
    std::unordered_map<GtkWidget*, Shown> m_shown;
    std::unordered_multimap<const MenuNode*, GtkWidget*> m_widgets_of;
    std::unordered_map<GtkWidget*, ShellRows> m_rows; // of every shell built
    std::unordered_set<GtkWidget*> m_building;        // the shells with rows still to build
    guint m_build_source = 0;                         // on_build_turn's, while m_building has any
    // When the slice of rows being built in this turn ends (monotonic µs); 0 outside of a slice. A
    // submenu built with its row takes from the same slice.
    gint64 m_slice_end = 0;
    bool m_updating = false; // a check item's mark is being set by changed(), not by the user
};

} // namespace hull::gtk
