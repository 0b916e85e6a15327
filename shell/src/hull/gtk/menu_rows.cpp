// The rows of menu shells, planned at once on every change and built over turns of the main loop. Built
// in one turn, a menu of 50,000 items would hold the window for the better part of a second or longer;
// built a slice a turn, the window keeps answering and painting between slices, and a menu opened
// meanwhile shows the rows built so far and grows as the rest come.

#include "hull/gtk/menu_rows.hpp"

#include "hull/gtk/signal.hpp"

#include <algorithm>

namespace hull::gtk {
namespace {

// How long one turn of the main loop spends building rows, in µs. GTK takes 15 to 40 µs to make a menu
// item, so a menu of 50,000 items is built over a few hundred turns, and the window keeps answering
// and painting between them.
constexpr gint64 slice_us = 4000;

// The rows of a menu built first, from the top: more than a screen shows at once.
constexpr std::size_t first_rows = 100;

using NodePtr = std::shared_ptr<MenuNode>;

} // namespace

MenuRows::MenuRows(Calls calls)
    : m_calls(std::move(calls))
{
}

MenuRows::~MenuRows()
{
    if (m_build_source != 0)
        g_source_remove(m_build_source);
}

void MenuRows::update(GtkWidget* shell, const MenuNode& node)
{
    // The entry stays where it is while the map grows (only erasing it moves it): building the row of a
    // submenu adds an entry for the submenu's own rows.
    ShellRows& rows = m_rows[shell];
    rows.node = &node;
    const bool removed = plan(shell, rows, node.items());
    // The first slice is built at once, so a short menu, or a change of a few rows, is on screen by the
    // end of the call that made it.
    const bool outermost = m_slice_end == 0;
    if (outermost)
        m_slice_end = g_get_monotonic_time() + slice_us;
    const bool done = build_rows(shell);
    if (outermost)
        m_slice_end = 0;
    if (done) {
        m_building.erase(shell);
    } else {
        m_building.insert(shell);
        if (m_build_source == 0)
            m_build_source = g_idle_add(member_callback<&MenuRows::on_build_turn>(), this);
    }
    if (removed)
        m_calls.rows_changed(shell);
}

void MenuRows::forget(GtkWidget* shell)
{
    m_rows.erase(shell);
    m_building.erase(shell);
}

bool MenuRows::plan(GtkWidget* shell, ShellRows& rows, const std::vector<NodePtr>& wanted)
{
    // The rows that stay keep their order, since one change either adds items or takes them out, and
    // the rows still being built are missing in order too. Going down both lists: a row whose item
    // left the menu goes (an item is in one menu at most, so its parent tells at once); a wanted item
    // that is not the next row is missing; a row met out of order goes, and its item is built anew.
    std::vector<char> built(wanted.size(), 0);
    std::size_t kept = 0;
    bool removed = false;
    std::unordered_set<const MenuNode*> displaced;
    // Each of `rows.items` that is built has its row, which holds the item: a row goes only here or with
    // its shell. So reading the parent of a row's item is safe.
    std::size_t row = 0;
    const auto next_row = [&] {
        while (row < rows.items.size() && !rows.built[row])
            ++row;
        return row < rows.items.size();
    };
    for (std::size_t i = 0; i < wanted.size() && next_row(); ++i) {
        while (next_row() && rows.items[row] != wanted[i].get() &&
               (rows.items[row]->parent() != rows.node || displaced.contains(rows.items[row]))) {
            m_calls.destroy_row(shell, rows.items[row++]);
            removed = true;
        }
        if (row < rows.items.size() && rows.items[row] == wanted[i].get()) {
            built[i] = 1;
            ++kept;
            ++row;
        } else {
            displaced.insert(wanted[i].get());
        }
    }
    while (next_row()) {
        m_calls.destroy_row(shell, rows.items[row++]);
        removed = true;
    }

    rows.items.resize(wanted.size());
    std::transform(wanted.begin(), wanted.end(), rows.items.begin(), [](const NodePtr& item) { return item.get(); });
    rows.built = std::move(built);
    rows.front = 0;
    rows.rows_before_front = 0;
    rows.next = wanted.size();
    rows.rows_before = kept;
    return removed;
}

bool MenuRows::build_rows(GtkWidget* shell)
{
    const auto found = m_rows.find(shell);
    if (found == m_rows.end())
        return true;
    ShellRows& build = found->second;
    const std::vector<NodePtr>& items = build.node->items();
    // Every change of the node's items plans the rows anew at once, so the items are those planned for;
    // were they not, building on would put rows in the wrong places, and the next change plans anew.
    if (items.size() != build.items.size())
        return true;
    bool added = false;
    const auto add_row = [&](std::size_t item, std::size_t place) {
        if (items[item].get() != build.items[item])
            return false;
        GtkWidget* row = m_calls.make_row(shell, items[item]);
        if (!row)
            return false;
        // The row is shown before it joins the shell: a row shown inside a shell has GTK restyle every
        // row after it.
        gtk_widget_show_all(row);
        gtk_menu_shell_insert(GTK_MENU_SHELL(shell), row, static_cast<int>(place));
        build.built[item] = 1;
        added = true;
        return true;
    };
    bool planned = true;
    while (planned && build.front < build.next && build.rows_before_front < first_rows) {
        if (!build.built[build.front]) {
            if (g_get_monotonic_time() >= m_slice_end)
                break;
            planned = add_row(build.front, build.rows_before_front);
            if (!planned)
                break;
            ++build.rows_before;
        }
        ++build.rows_before_front;
        ++build.front;
    }
    while (planned && build.next > build.front && build.rows_before_front >= first_rows) {
        const std::size_t i = build.next - 1;
        if (!build.built[i]) {
            if (g_get_monotonic_time() >= m_slice_end)
                break;
            planned = add_row(i, build.rows_before);
            if (!planned)
                break;
            ++build.rows_before;
        }
        --build.rows_before;
        --build.next;
    }
    if (added)
        m_calls.rows_changed(shell);
    return !planned || build.complete();
}

gboolean MenuRows::on_build_turn()
{
    // Building a row may add shells to build (its submenu), so the shells are taken from a copy.
    const std::vector<GtkWidget*> shells(m_building.begin(), m_building.end());
    m_slice_end = g_get_monotonic_time() + slice_us;
    for (GtkWidget* shell : shells) {
        if (g_get_monotonic_time() >= m_slice_end)
            break;
        if (m_building.contains(shell) && build_rows(shell))
            m_building.erase(shell);
    }
    m_slice_end = 0;
    if (!m_building.empty())
        return G_SOURCE_CONTINUE;
    m_build_source = 0;
    return G_SOURCE_REMOVE;
}

} // namespace hull::gtk
