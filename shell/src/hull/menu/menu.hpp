#pragma once

// Menus that page script builds: a tree of nodes the core keeps and the backend shows natively as a
// pop-up or as a window's menu bar. The core owns every change to the tree; after one it asks the
// backend to bring what is on screen in line (Backend::menu_changed).
//
// A `menu` is a root: it is popped up or set as a menu bar, and is never an item. A `submenu` is an
// item that opens more items. `normal`, `check` and `icon` items tell the page when they are chosen;
// `predefined` items do their job (copy, quit, ...) natively and tell the page nothing.

#include "hull/base/page_share.hpp"
#include "hull/base/result.hpp"
#include "hull/base/rgba_image.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

enum class MenuKind { menu, submenu, normal, check, icon, predefined };

// The most levels one tree may have, counting the top menu and the deepest item: a desktop menu goes a
// handful of levels deep, and a bound keeps every walk over a tree, the toolkit's own included,
// shallow whatever a page builds.
inline constexpr std::size_t max_menu_levels = 64;

enum class PredefinedItem {
    separator,
    copy,
    cut,
    paste,
    select_all,
    undo,
    redo,
    minimize,
    maximize,
    close_window,
    quit,
    about,
};

// A key with its modifiers, as an item shows it and the window answers it.
struct Accelerator {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    std::string key; // the key's XKB keysym name: "q", "F5", "Return", "Page_Up", "comma"
};

// An icon item's picture: pixels the page gave, or the name of an icon of the desktop's theme.
struct MenuIcon {
    std::optional<RgbaImage> image;
    std::string theme_name;
    PageShare share; // the pixels, counted against the page that gave them

    [[nodiscard]] bool empty() const { return !image && theme_name.empty(); }
};

// What the about item shows.
struct AboutInfo {
    std::string name;
    std::string version;
};

class MenuNode {
public:
    // The node's kind in the resource table, for errors: "resource 4 is of kind `image`, not `menu`".
    static constexpr std::string_view resource_kind = "menu";

    MenuNode(MenuKind node_kind, std::string node_id)
        : kind(node_kind)
        , id(std::move(node_id))
    {
    }
    MenuNode(const MenuNode&) = delete;
    MenuNode& operator=(const MenuNode&) = delete;
    ~MenuNode();

    const MenuKind kind;
    const std::string id; // what the page hears when the item is chosen
    std::string text;     // the label; a mnemonic is marked with "_"
    bool enabled = true;
    bool checked = false;
    std::optional<Accelerator> accelerator;
    MenuIcon icon;
    PredefinedItem predefined = PredefinedItem::separator; // for `predefined` items
    AboutInfo about;                                       // for the predefined about item
    // The resource id the page last received for this node (0: none yet); the menu section keeps it.
    std::uint32_t resource_id = 0;
    PageShare share; // the node, counted against the page that made it
    // The number of the last call that set the icon; the menu section keeps it, so that an icon whose
    // decoding ends after a later call's does not replace that call's icon.
    std::uint64_t icon_call = 0;

    [[nodiscard]] bool holds_items() const { return kind == MenuKind::menu || kind == MenuKind::submenu; }
    [[nodiscard]] bool is_separator() const
    {
        return kind == MenuKind::predefined && predefined == PredefinedItem::separator;
    }
    [[nodiscard]] const std::vector<std::shared_ptr<MenuNode>>& items() const { return m_items; }
    // The menu or submenu this item is in; null when it is in none.
    [[nodiscard]] const MenuNode* parent() const { return m_parent; }

    // Puts `items` at `position` (0 is the top, items().size() the end) in this menu or submenu. All
    // or nothing: refused when this node holds no items, the position is past the end, an item is a
    // menu, is in a menu already, is listed twice, is this node or one that holds it, or would make
    // the tree deeper than max_menu_levels.
    [[nodiscard]] Status insert(std::size_t position, const std::vector<std::shared_ptr<MenuNode>>& items);
    // Takes `item` out of this menu; refused when it is not one of its items.
    [[nodiscard]] Status remove(const MenuNode& item);
    // Takes out the item at `position` and returns it; refused when there is none there.
    [[nodiscard]] Result<std::shared_ptr<MenuNode>> remove_at(std::size_t position);
    // The first item with `item_id`, depth first through the submenus; null when there is none.
    [[nodiscard]] std::shared_ptr<MenuNode> find(std::string_view item_id) const;
    // How many levels this node and the items under it span: 1 for an item that holds none.
    [[nodiscard]] std::size_t levels() const;

private:
    std::vector<std::shared_ptr<MenuNode>> m_items;
    MenuNode* m_parent = nullptr;
};

// The kinds and predefined items by the names page script uses: "check", "select_all".
[[nodiscard]] std::string_view menu_kind_name(MenuKind kind);
[[nodiscard]] std::optional<MenuKind> menu_kind_from_name(std::string_view name);
[[nodiscard]] std::optional<PredefinedItem> predefined_item_from_name(std::string_view name);

// A predefined item's label ("_Copy", "Select _All"), and its usual accelerator when it has one.
[[nodiscard]] std::string predefined_text(PredefinedItem item, const AboutInfo& about);
[[nodiscard]] std::optional<Accelerator> predefined_accelerator(PredefinedItem item);

// Reads "CmdOrCtrl+Shift+K", "Alt+F4", "Ctrl+=" (any case): modifiers Ctrl (also Control, CmdOrCtrl,
// CommandOrControl), Shift, Alt (also Option) and Super (also Meta, Cmd, Command), then one key: a
// letter, digit or punctuation mark, F1 to F24, or a named key (Enter, Space, Tab, Escape, Backspace,
// Delete, Insert, Home, End, PageUp, PageDown, Up, Down, Left, Right, Plus). The error says what is
// wrong, without a prefix.
[[nodiscard]] Result<Accelerator> parse_accelerator(std::string_view text);

// The default menu of this platform: the application's (about, quit), Edit (undo, redo, cut, copy,
// paste, select all) and Window (minimise, maximise, close window) submenus.
[[nodiscard]] std::shared_ptr<MenuNode> make_default_menu(const AboutInfo& about,
                                                          const std::function<std::string()>& next_id);

} // namespace hull
