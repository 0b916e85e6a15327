#pragma once

// The rows of menu shells, built a slice at a time (see menu_rows.cpp).

#include "hull/menu/menu.hpp"

#include <cstddef>
#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hull::gtk {

// Keeps the rows of each menu shell in line with its node's items. A change takes out the rows whose
// items left at once and builds the missing rows over as many turns of the main loop as they need, a
// few milliseconds a turn, so a long menu never holds the window for long. What a row is made of is
// not this class's business: its owner makes and destroys the widgets, this class decides which rows
// are missing, builds them in an order that keeps GTK cheap, and puts them in their places.
class MenuRows {
public:
    struct Calls {
        // Makes the widget for `item`'s row in `shell`, neither shown nor put in yet; null if the shell
        // no longer takes rows.
        std::function<GtkWidget*(GtkWidget* shell, const std::shared_ptr<MenuNode>& item)> make_row;
        // Destroys the row of `item` in `shell`.
        std::function<void(GtkWidget* shell, const MenuNode* item)> destroy_row;
        // Rows came into `shell` or left it, so an open menu can be sized to them again.
        std::function<void(GtkWidget* shell)> rows_changed;
    };

    explicit MenuRows(Calls calls);
    MenuRows(const MenuRows&) = delete;
    MenuRows& operator=(const MenuRows&) = delete;
    ~MenuRows();

    // Brings the rows of `shell` in line with the items of `node`, whose items it lists and which it
    // holds while it is there: rows of items that stay are kept as they are, rows of items that left go
    // at once, and the first slice of missing rows is built before this returns, the rest in turns of
    // the main loop. So a change costs the rows it adds and removes, not a rebuild of the whole menu.
    void update(GtkWidget* shell, const MenuNode& node);
    // `shell` is being destroyed: nothing more is kept or built for it.
    void forget(GtkWidget* shell);

private:
    // The rows of a shell, kept beside it so that a change is matched against plain lists and not
    // against the widgets: in a menu of 50,000 rows, looking up each row's item cost 70 ms a change.
    // The rows are those of `items` that are `built`, in order; the others are still to come. The
    // first rows of the menu come first, so that a menu opened meanwhile shows its top as it will
    // stay; the rest are built from the last missing one backward, each put in at the place of its gap.
    // GTK walks its list of a shell's rows from the top to the place of each insertion, so a row put in
    // at the end of a long list would cost the whole walk: built backward, every row goes in just
    // after those first few.
    struct ShellRows {
        const MenuNode* node = nullptr;     // whose items the shell lists
        std::vector<const MenuNode*> items; // the node's items when the rows were last planned
        std::vector<char> built;            // for each of `items`: whether its row is in the shell
        std::size_t front = 0;              // the items before it are done with...
        std::size_t rows_before_front = 0;  // ...and have this many rows
        std::size_t next = 0;               // the items from here on are done with
        std::size_t rows_before = 0;        // rows in the shell for the items before `next`

        [[nodiscard]] bool complete() const { return front == next; }
    };

    // Takes out the rows of `rows` whose items are not among `wanted` or stand out of order, and plans
    // the rows of `wanted` that are then missing. True if any row was taken out.
    [[nodiscard]] bool plan(GtkWidget* shell, ShellRows& rows, const std::vector<std::shared_ptr<MenuNode>>& wanted);
    // Builds missing rows of `shell` until the turn's time is up. True once no row is missing.
    [[nodiscard]] bool build_rows(GtkWidget* shell);
    // Called from the main loop while a shell has rows to build: builds the next slice.
    gboolean on_build_turn();

    Calls m_calls;
    std::unordered_map<GtkWidget*, ShellRows> m_rows; // of every shell updated and not yet forgotten
    std::unordered_set<GtkWidget*> m_building;        // the shells with rows still to build
    guint m_build_source = 0;                         // on_build_turn's, while m_building has any
    // When the slice of rows being built in this turn ends (monotonic µs); 0 outside of a slice. A
    // submenu built with its row takes from the same slice.
    gint64 m_slice_end = 0;
};

} // namespace hull::gtk
