// Menu trees as GTK widgets. Each widget built for a node, item or menu shell, holds a reference to
// the node (so a node the page has let go of, or closed the id of, still works while it shows) and is
// listed with it, so that a change reaches every place the node shows: an item's label, sensitivity,
// check mark, accelerator and icon are set in place, and a menu whose items changed gains and loses
// just the rows that came and went (MenuRows decides which, and when).

#include "hull/gtk/menu.hpp"

#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/main_loop.hpp"
#include "hull/gtk/menu_item_parts.hpp"
#include "hull/gtk/signal.hpp"

#include <algorithm>

namespace hull::gtk {
namespace {

constexpr const char* node_key = "hull-menu-node";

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
    , m_rows({
          .make_row = [this](GtkWidget* shell, const NodePtr& item) { return row_widget(shell, item); },
          .destroy_row = [this](GtkWidget* shell, const MenuNode* item) { destroy_row(shell, item); },
          .rows_changed = &refit_open_menu,
      })
{
}

MenuWidgets::~MenuWidgets()
{
    // The widgets may outlive this object (GTK destroys windows later); they must not call back.
    for (const auto& [widget, shown] : m_shown)
        g_signal_handlers_disconnect_by_data(widget, this);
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

void MenuWidgets::update_items(const Shown& shell) { m_rows.update(shell.widget, *shell.node); }

GtkWidget* MenuWidgets::row_widget(GtkWidget* shell, const NodePtr& item)
{
    const auto owner = m_shown.find(shell);
    if (owner == m_shown.end())
        return nullptr;
    // Making the row adds to m_shown, which leaves this entry where it is.
    const Shown& shown = owner->second;
    return item_widget(item, shown.window, shown.accelerators);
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
    m_rows.forget(widget);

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
