#pragma once

// The "menu" section: page script builds native menus (see menu/menu.hpp for the tree), pops them up
// and sets them as menu bars. Every menu and item lives in the web view's resource table under a
// resource id (see resources.hpp); answers that name a node give [rid, kind].
//
//   new            {kind, options?} -> [rid, kind]  kind: menu, submenu, normal, check, icon or
//                                                   predefined; options: id, text, enabled, checked,
//                                                   accelerator, icon, item (which predefined item),
//                                                   items (rids, for a menu or submenu)
//   append         {rid, items}                     items: a rid or a list of them, at the end
//   prepend        {rid, items}                     ... at the top
//   insert         {rid, items, position}           ... before the item at position
//   remove         {rid, item}                      item: a rid
//   remove_at      {rid, position} -> [rid, kind]   the item taken out
//   items          {rid} -> [[rid, kind], ...]
//   get            {rid, id} -> [rid, kind] | null  depth first through submenus
//   popup          {rid, window?, at?}              at: {x, y} in the window; else at the pointer
//   create_default {} -> [rid, kind]                the application, Edit and Window submenus
//   set_as_app_menu    {rid}                        the menu bar of every window without its own;
//                                                   rid null: none
//   set_as_window_menu {rid, window?}               the menu bar of one window; rid null: none
//   text / set_text            {rid} / {rid, text}
//   is_enabled / set_enabled   {rid} / {rid, enabled}
//   is_checked / set_checked   {rid} / {rid, checked}       check items
//   set_accelerator            {rid, accelerator}           a text such as "Ctrl+Shift+K", or null
//   set_icon                   {rid, icon}                  icon items
//   set_as_windows_menu_for_nsapp, set_as_help_menu_for_nsapp {rid}: another desktop's; nothing here
//
// An icon is an image's rid, the name of an icon of the desktop's theme, or an encoded image as an
// array of bytes. `new` and `set_icon` answer later: an encoded icon is decoded on a background thread
// (see base/worker_pool.hpp), and the node is made or changed once it is; every other error still
// answers at once. While they wait, they count against the page as image|from_bytes does (see
// image.hpp). Of two set_icon calls on one item, the later call's icon stays, whichever decodes first.
// Choosing an item other than a predefined one emits "hull://menu" to the window it was chosen in,
// with the item's id as payload; a check item has already changed its state then.

#include "hull/backend.hpp"
#include "hull/menu/menu.hpp"
#include "hull/sections/event.hpp"
#include "hull/sections/menu_bars.hpp"
#include "hull/sections/menu_icon.hpp"
#include "hull/sections/menu_options.hpp"
#include "hull/sections/resources.hpp"
#include "hull/sections/section.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

// The most items one call may carry (append, prepend, insert, and the `items` option of new): as many
// as one page may hold (max_page_objects), since each item is one of its objects. A longer list is
// refused by its length before any rid in it is looked up: "invalid args `items` for command `append`:
// holds 70000 items, more than the 65536 one call may carry".
inline constexpr std::size_t max_items_per_call = max_page_objects;

// The event a chosen item emits.
inline constexpr std::string_view menu_event_name = "hull://menu";

class MenuSection final : public Section {
public:
    using NodePtr = std::shared_ptr<MenuNode>;

    MenuSection(std::shared_ptr<ResourceTable> resources, Backend& backend, EventSection& events, AboutInfo about);

    // The item `item` was chosen on screen in the window `window` (the backend's menu listener).
    void chosen(std::string_view window, const NodePtr& item);
    // The menu bar a window opening now starts with (see menu_bars.hpp).
    [[nodiscard]] NodePtr menu_bar_for_new_window(std::string_view window) { return m_bars.for_new_window(window); }

private:
    void make(const Invocation& call, Later answer);
    [[nodiscard]] Result<Json> add_items(const Invocation& call, std::optional<std::size_t> position);
    [[nodiscard]] Result<Json> insert(const Invocation& call);
    [[nodiscard]] Result<Json> remove(const Invocation& call);
    [[nodiscard]] Result<Json> remove_at(const Invocation& call);
    [[nodiscard]] Result<Json> items(const Invocation& call);
    [[nodiscard]] Result<Json> get(const Invocation& call);
    [[nodiscard]] Result<Json> popup(const Invocation& call);
    [[nodiscard]] Result<Json> create_default(const Invocation& call);
    [[nodiscard]] Result<Json> set_as_app_menu(const Invocation& call);
    [[nodiscard]] Result<Json> set_as_window_menu(const Invocation& call);
    template <typename T>
    [[nodiscard]] Result<Json> read_state(const Invocation& call, const NodeState<T>& state) const;
    template <typename T>
    [[nodiscard]] Result<Json> write_state(const Invocation& call, const NodeState<T>& state);
    [[nodiscard]] Result<Json> set_accelerator(const Invocation& call);
    void set_icon(const Invocation& call, Later answer);
    [[nodiscard]] Result<Json> exists(const Invocation& call) const;

    // The node `key` of the caller's web view.
    [[nodiscard]] Result<NodePtr> node_arg(const Invocation& call, std::string_view key = "rid") const;
    // The menu node `rid` whose `what` the command reads or changes: refused for a kind without one.
    [[nodiscard]] Result<NodePtr> node_with(const Invocation& call, std::string_view what,
                                            bool (*has)(const MenuNode&)) const;
    // The nodes `key`: one rid or a list of them.
    [[nodiscard]] Result<std::vector<NodePtr>> nodes_arg(const Invocation& call, std::string_view key) const;
    // A node that `new` is making: every check before the icon is decoded has passed.
    struct NodeInMaking {
        NodePtr node;
        GivenIcon icon;
        std::optional<Json> items; // the `items` option, checked once the icon is there
    };
    // Everything of `new` up to its icon's decoding; the icon's bytes count against the page while
    // `answer` waits.
    [[nodiscard]] Result<NodeInMaking> start_node(const Invocation& call, Later& answer);
    [[nodiscard]] Result<Json> finish_node(const Invocation& call, const NodeInMaking& making, MenuIcon icon);
    // Counts every node of the new tree `top` against the caller's page; refused past its limit.
    [[nodiscard]] Status count_against_page(const Invocation& call, MenuNode& top);
    // [rid, kind] of `node` in the caller's web view; a node the page has no id for (yet) gets one.
    [[nodiscard]] Result<Json> answer_node(const Invocation& call, const NodePtr& node);
    // The window a call names in `key`, or the caller's own.
    [[nodiscard]] Result<std::string> window_arg(const Invocation& call) const;

    [[nodiscard]] std::string next_id();

    std::shared_ptr<ResourceTable> m_resources;
    Backend& m_backend;
    MenuIconInput m_icons;
    EventSection& m_events;
    MenuBars m_bars;
    const AboutInfo m_about;
    std::uint64_t m_last_generated_id = 0;
    std::uint64_t m_last_icon_call = 0;
};

} // namespace hull
