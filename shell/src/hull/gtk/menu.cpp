// Menu trees as GTK widgets. Each widget built for a node, item or menu shell, holds a reference to
// the node (so a node the page has let go of, or closed the id of, still works while it shows) and is
// listed with it, so that a change reaches every place the node shows: an item's label, sensitivity,
// check mark, accelerator and icon are set in place, and a menu whose items changed gains and loses
// just the rows that came and went.

#include "hull/gtk/menu.hpp"

#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/main_loop.hpp"
#include "hull/gtk/menu_item_parts.hpp"
#include "hull/gtk/signal.hpp"

#include <algorithm>
#include <unordered_set>

namespace hull::gtk {
namespace {

constexpr const char* node_key = "hull-menu-node";

// How long one turn of the main loop spends building rows, in µs. GTK takes 15 to 40 µs to make a menu
// item, so a menu of 50,000 items is built over a few hundred turns, and the window keeps answering
// and painting between them.
constexpr gint64 slice_us = 4000;

// The rows of a menu built first, from the top: more than a screen shows at once.
constexpr std::size_t first_rows = 100;

using NodePtr = std::shared_ptr<MenuNode>;

const NodePtr* node_of(GtkWidget* widget)
{
    return static_cast<const NodePtr*>(g_object_get_data(G_OBJECT(widget), node_key));
}

void attach_node(GtkWidget* widget, const NodePtr& node)
{
    g_object_set_data_full(G_OBJECT(widget), node_key, Boxed<NodePtr>::make(node), &Boxed<NodePtr>::destroy);
}

// The item widgets of a menu shell, in order.
std::vector<GtkWidget*> rows_of(GtkWidget* shell)
{
    std::vector<GtkWidget*> rows;
    const GListPtr children(gtk_container_get_children(GTK_CONTAINER(shell)));
    for (GList* child = children.get(); child; child = child->next)
        rows.push_back(GTK_WIDGET(child->data));
    return rows;
}

// Takes every accelerator of the items under `shell` out of `group`, submenus included: for a pop-up
// that never opened, whose widgets would otherwise keep answering keys until they are finalized.
void remove_accelerators(GtkWidget* shell, GtkAccelGroup* group)
{
    std::vector<GtkWidget*> shells{shell};
    while (!shells.empty()) {
        GtkWidget* next = shells.back();
        shells.pop_back();
        for (GtkWidget* row : rows_of(next)) {
            set_accelerator(row, group, std::nullopt);
            if (GtkWidget* submenu = GTK_IS_MENU_ITEM(row) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(row)) : nullptr)
                shells.push_back(submenu);
        }
    }
}

// An open menu keeps the window size it opened with: placing it again alone does not grow it. So once
// GTK has taken in a change, the menu is measured, its window (and the X window under it) sized to
// fit, and then placed again by the menu's own rules, which keep it on the screen.
void refit_open_menu(GtkWidget* shell)
{
    if (!GTK_IS_MENU(shell) || !gtk_widget_get_visible(shell))
        return;
    run_when_idle([held = shared_ref(GTK_MENU(shell))] {
        GtkMenu* menu = held.get();
        if (!gtk_widget_get_visible(GTK_WIDGET(menu)))
            return;
        GtkRequisition natural;
        gtk_widget_get_preferred_size(GTK_WIDGET(menu), nullptr, &natural);
        GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(menu));
        if (GdkWindow* surface = gtk_widget_get_window(toplevel)) {
            // A menu is never larger than its monitor: GTK scrolls a longer one. Asked for more, the
            // window would show at that size until the menu is placed again, once for each slice of a
            // long menu's rows that is built while it is open.
            if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface)) {
                GdkRectangle area;
                gdk_monitor_get_workarea(monitor, &area);
                natural.width = std::min(natural.width, area.width);
                natural.height = std::min(natural.height, area.height);
            }
            gdk_window_resize(surface, natural.width, natural.height);
        }
        gtk_window_resize(GTK_WINDOW(toplevel), natural.width, natural.height);
        gtk_menu_reposition(menu);
    });
}

// Opens `menu` at (`x`, `y`) of `surface`. GTK takes the pointer and keyboard for an open menu with the
// device of the event that opened it. A page's call is no toolkit event, so the press is made up: the
// pointer's, now, where the menu opens.
void open_at(GtkMenu* menu, GdkWindow* surface, GdkDevice* pointer, int x, int y)
{
    GlibPtr<GdkEvent, gdk_event_free> trigger(gdk_event_new(GDK_BUTTON_PRESS));
    trigger->button.window = GDK_WINDOW(g_object_ref(surface));
    trigger->button.time = gtk_get_current_event_time();
    trigger->button.x = x;
    trigger->button.y = y;
    if (pointer)
        gdk_event_set_device(trigger.get(), pointer);
    const GdkRectangle point{x, y, 1, 1};
    gtk_menu_popup_at_rect(menu, surface, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger.get());
}

// Destroys `shell` from the main loop, once what is under way has finished with it.
void destroy_when_idle(GtkMenuShell* shell, gpointer)
{
    run_when_idle([held = shared_ref(GTK_WIDGET(shell))] { gtk_widget_destroy(held.get()); });
}

} // namespace

MenuWidgets::MenuWidgets(Actions actions)
    : m_actions(std::move(actions))
{
}

MenuWidgets::~MenuWidgets()
{
    // The widgets may outlive this object (GTK destroys windows later); they must not call back.
    for (const auto& [widget, shown] : m_shown)
        g_signal_handlers_disconnect_by_data(widget, this);
    if (m_build_source != 0)
        g_source_remove(m_build_source);
}

GtkWidget* MenuWidgets::menu_bar(const std::string& window, const NodePtr& menu, GtkAccelGroup* accelerators)
{
    GtkWidget* bar = gtk_menu_bar_new();
    remember(menu, bar, Shown::Kind::shell, window, accelerators);
    update_items(m_shown.at(bar));
    return bar;
}

Status MenuWidgets::popup(const std::string& window, const NodePtr& menu, GtkWidget* over, GtkAccelGroup* accelerators,
                          std::optional<Point> at)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(over);
    GdkWindow* surface = gtk_widget_get_window(toplevel);
    if (!surface || !gtk_widget_get_mapped(over))
        return Error{"the window `" + window + "` is not on screen"};

    // Where to open, in the top-level window's coordinates: `at` is a point of the web view's.
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0, y = 0;
    if (at)
        gtk_widget_translate_coordinates(over, toplevel, at->x, at->y, &x, &y);
    else if (pointer)
        gdk_window_get_device_position(surface, pointer, &x, &y, nullptr);

    GtkWidget* popup = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(popup), accelerators);
    remember(menu, popup, Shown::Kind::shell, window, accelerators);
    update_items(m_shown.at(popup));
    gtk_widget_show_all(popup);
    gtk_menu_attach_to_widget(GTK_MENU(popup), over, nullptr);
    // Closed (an item chosen, a click elsewhere, Escape): gone once the chosen item has been activated,
    // which GTK does after closing the menu.
    g_signal_connect(popup, "deactivate", G_CALLBACK(&destroy_when_idle), nullptr);
    open_at(GTK_MENU(popup), surface, pointer, x, y);
    // GTK gives up on a menu that cannot take the pointer and keyboard (another program holds them)
    // and leaves it unshown, without a signal: its window stays hidden. Nothing would ever close and
    // destroy it, and its items' accelerators would keep answering in the window.
    if (!gtk_widget_get_visible(gtk_widget_get_toplevel(popup))) {
        remove_accelerators(popup, accelerators);
        gtk_widget_destroy(popup);
        return Error{"the menu could not take the pointer and keyboard, which another program holds; it was not "
                     "shown"};
    }
    return Ok{};
}

void MenuWidgets::changed(const MenuNode& node)
{
    std::vector<GtkWidget*> showing;
    const auto [first, last] = m_widgets_of.equal_range(&node);
    for (auto it = first; it != last; ++it)
        showing.push_back(it->second);
    for (GtkWidget* widget : showing) {
        // An earlier step may have destroyed it (a row taken out takes its submenu with it).
        const auto found = m_shown.find(widget);
        if (found == m_shown.end())
            continue;
        const Shown shown = found->second;
        if (shown.kind == Shown::Kind::item) {
            show_state(shown);
            refit_open_menu(gtk_widget_get_parent(widget));
            continue;
        }
        update_items(shown);
    }
}

void MenuWidgets::update_items(const Shown& shell)
{
    const std::vector<std::shared_ptr<MenuNode>>& wanted = shell.node->items();
    // The entry stays where it is while the map grows (only erasing it moves it): building the row of a
    // submenu adds an entry for the submenu's own rows.
    ShellRows& rows = m_rows[shell.widget];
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
               (rows.items[row]->parent() != shell.node || displaced.contains(rows.items[row]))) {
            destroy_row(shell.widget, rows.items[row++]);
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
        destroy_row(shell.widget, rows.items[row++]);
        removed = true;
    }

    rows.items.resize(wanted.size());
    std::transform(wanted.begin(), wanted.end(), rows.items.begin(), [](const NodePtr& item) { return item.get(); });
    rows.built = std::move(built);
    rows.front = 0;
    rows.rows_before_front = 0;
    rows.next = wanted.size();
    rows.rows_before = kept;
    // The first slice is built at once, so a short menu, or a change of a few rows, is on screen by the
    // end of the call that made it.
    const bool outermost = m_slice_end == 0;
    if (outermost)
        m_slice_end = g_get_monotonic_time() + slice_us;
    const bool done = build_rows(shell.widget);
    if (outermost)
        m_slice_end = 0;
    if (done) {
        m_building.erase(shell.widget);
    } else {
        m_building.insert(shell.widget);
        if (m_build_source == 0)
            m_build_source = g_idle_add(member_callback<&MenuWidgets::on_build_turn>(), this);
    }
    if (removed)
        refit_open_menu(shell.widget);
}

void MenuWidgets::destroy_row(GtkWidget* shell, const MenuNode* item)
{
    const auto [first, last] = m_widgets_of.equal_range(item);
    for (auto it = first; it != last; ++it) {
        if (gtk_widget_get_parent(it->second) == shell) {
            gtk_widget_destroy(it->second); // which takes it out of m_widgets_of
            return;
        }
    }
}

bool MenuWidgets::build_rows(GtkWidget* shell)
{
    const auto found = m_rows.find(shell);
    const auto shown = m_shown.find(shell);
    if (found == m_rows.end() || shown == m_shown.end())
        return true;
    ShellRows& build = found->second;
    const Shown& owner = shown->second;
    const std::vector<NodePtr>& items = owner.node->items();
    // Every change of the node's items plans the rows anew at once, so the items are those planned for;
    // were they not, building on would put rows in the wrong places, and the next change plans anew.
    if (items.size() != build.items.size())
        return true;
    bool added = false;
    const auto add_row = [&](std::size_t item, std::size_t place) {
        if (items[item].get() != build.items[item])
            return false;
        // The row is shown before it joins the shell: a row shown inside a shell has GTK restyle every
        // row after it.
        GtkWidget* row = item_widget(items[item], owner.window, owner.accelerators);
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
        refit_open_menu(shell);
    return !planned || build.complete();
}

gboolean MenuWidgets::on_build_turn()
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

GtkWidget* MenuWidgets::item_widget(const NodePtr& node, const std::string& window, GtkAccelGroup* accelerators)
{
    GtkWidget* item = nullptr;
    switch (node->kind) {
    case MenuKind::check:
        item = gtk_check_menu_item_new_with_mnemonic(node->text.c_str());
        break;
    case MenuKind::icon:
        item = new_icon_item(node->text.c_str());
        break;
    case MenuKind::predefined:
        if (node->is_separator()) {
            item = gtk_separator_menu_item_new();
            break;
        }
        [[fallthrough]];
    case MenuKind::normal:
    case MenuKind::submenu:
    case MenuKind::menu:
        item = gtk_menu_item_new_with_mnemonic(node->text.c_str());
        break;
    }
    remember(node, item, Shown::Kind::item, window, accelerators);
    if (node->kind == MenuKind::submenu) {
        GtkWidget* submenu = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
        remember(node, submenu, Shown::Kind::shell, window, accelerators);
        update_items(m_shown.at(submenu));
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    }
    show_state(Shown{node.get(), item, Shown::Kind::item, window, accelerators});
    connect_member<&MenuWidgets::on_activate>(item, "activate", this);
    return item;
}

void MenuWidgets::remember(const NodePtr& node, GtkWidget* widget, Shown::Kind kind, const std::string& window,
                           GtkAccelGroup* accelerators)
{
    // Every widget holds its node, a submenu's list of items as much as its row: the page may close the
    // submenu's id and take it out of its menu while the submenu is open.
    attach_node(widget, node);
    m_shown.emplace(widget, Shown{node.get(), widget, kind, window, accelerators});
    m_widgets_of.emplace(node.get(), widget);
    connect_member<&MenuWidgets::on_destroy>(widget, "destroy", this);
}

void MenuWidgets::show_state(const Shown& shown)
{
    const MenuNode& node = *shown.node;
    GtkWidget* item = shown.widget;
    if (node.is_separator())
        return;
    if (GtkLabel* label = icon_item_label(item))
        gtk_label_set_text_with_mnemonic(label, node.text.c_str());
    else
        gtk_menu_item_set_label(GTK_MENU_ITEM(item), node.text.c_str());
    gtk_menu_item_set_use_underline(GTK_MENU_ITEM(item), TRUE);
    gtk_widget_set_sensitive(item, node.enabled);
    if (node.kind == MenuKind::check) {
        // Setting the mark activates the item in GTK 3; that is not the user choosing it.
        m_updating = true;
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked);
        m_updating = false;
    }
    if (GtkImage* image = icon_item_image(item))
        set_icon(image, node.icon);
    if (node.kind != MenuKind::submenu)
        set_accelerator(item, shown.accelerators, node.accelerator);
}

void MenuWidgets::on_activate(GtkMenuItem* item)
{
    const NodePtr* node = node_of(GTK_WIDGET(item));
    if (m_updating || !node || (*node)->kind == MenuKind::submenu)
        return;
    const auto shown = m_shown.find(GTK_WIDGET(item));
    if (shown == m_shown.end())
        return;
    const std::string window = shown->second.window;
    const NodePtr chosen = *node; // the widget may go while the page hears of it
    if (chosen->kind == MenuKind::predefined)
        m_actions.predefined(window, *chosen);
    else
        m_actions.chosen(window, chosen);
}

void MenuWidgets::on_destroy(GtkWidget* widget)
{
    // Rows are kept and built for a shell only while it is there.
    m_rows.erase(widget);
    m_building.erase(widget);

    const auto shown = m_shown.find(widget);
    if (shown == m_shown.end())
        return;
    const auto [first, last] = m_widgets_of.equal_range(shown->second.node);
    for (auto it = first; it != last; ++it) {
        if (it->second == widget) {
            m_widgets_of.erase(it);
            break;
        }
    }
    m_shown.erase(shown);
}

} // namespace hull::gtk
