/*
 * Keeps a menu as a tree of nodes, checks each change to it, and turns names and shortcut texts
 * into enums and accelerators through constant tables. A holder owns its items by shared pointer
 * while m_parent points back without owning, so insert, remove, remove_at and the destructor must
 * keep the two in step. Walks over the tree keep their place in a vector instead of recursing.
 * Predefined items take text and shortcut from one table, whose shortcuts go through
 * parse_accelerator as a caller's would, and make_default_menu builds its tree with the same
 * calls.
 */
#include "hull/menu/menu.hpp"

#include "hull/base/text.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_set>
#include <utility>
#include <vector>

namespace hull {
namespace {

constexpr std::array<std::pair<std::string_view, MenuKind>, 6> kind_names{{
    {"menu", MenuKind::menu},
    {"submenu", MenuKind::submenu},
    {"normal", MenuKind::normal},
    {"check", MenuKind::check},
    {"icon", MenuKind::icon},
    {"predefined", MenuKind::predefined},
}};

struct PredefinedRow {
    std::string_view name;
    PredefinedItem item;
    std::string_view text; // "_" marks the mnemonic; the about item names the application instead
    // Empty for an item without a shortcut. Otherwise it has to be a text parse_accelerator
    // accepts, because predefined_accelerator takes the value without looking for an error.
    std::string_view accelerator;
};

constexpr std::array<PredefinedRow, 12> predefined_rows{{
    {"separator", PredefinedItem::separator, "", ""},
    {"copy", PredefinedItem::copy, "_Copy", "Ctrl+C"},
    {"cut", PredefinedItem::cut, "Cu_t", "Ctrl+X"},
    {"paste", PredefinedItem::paste, "_Paste", "Ctrl+V"},
    {"select_all", PredefinedItem::select_all, "Select _All", "Ctrl+A"},
    {"undo", PredefinedItem::undo, "_Undo", "Ctrl+Z"},
    {"redo", PredefinedItem::redo, "_Redo", "Ctrl+Shift+Z"},
    {"minimize", PredefinedItem::minimize, "Mi_nimise", ""},
    {"maximize", PredefinedItem::maximize, "Ma_ximise", ""},
    {"close_window", PredefinedItem::close_window, "_Close Window", "Ctrl+W"},
    {"quit", PredefinedItem::quit, "_Quit", "Ctrl+Q"},
    {"about", PredefinedItem::about, "", ""},
}};

// The search result is dereferenced without a check, so an item passed in here must have a row in
// the table.
const PredefinedRow& row_of(PredefinedItem item)
{
    return *std::ranges::find(predefined_rows, item, &PredefinedRow::item);
}

// Modifier spellings, lower case.
struct ModifierRow {
    std::string_view name;
    // A pointer to the flag, so that several spellings can set the same one: "ctrl", "control" and
    // "cmdorctrl" share Accelerator::ctrl.
    bool Accelerator::*flag;
};
constexpr std::array<ModifierRow, 11> modifier_rows{{
    {"ctrl", &Accelerator::ctrl},
    {"control", &Accelerator::ctrl},
    {"cmdorctrl", &Accelerator::ctrl},
    {"commandorcontrol", &Accelerator::ctrl},
    {"shift", &Accelerator::shift},
    {"alt", &Accelerator::alt},
    {"option", &Accelerator::alt},
    {"super", &Accelerator::super},
    {"meta", &Accelerator::super},
    {"cmd", &Accelerator::super},
    {"command", &Accelerator::super},
}};

// Keys by name (lower case) and the punctuation marks, with their keysym names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 37> named_keys{{
    {"enter", "Return"},
    {"return", "Return"},
    {"space", "space"},
    {"tab", "Tab"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"plus", "plus"},
    {"minus", "minus"},
    {",", "comma"},
    {".", "period"},
    {"-", "minus"},
    {"=", "equal"},
    {"/", "slash"},
    {";", "semicolon"},
    {"'", "apostrophe"},
    {"[", "bracketleft"},
    {"]", "bracketright"},
    {"\\", "backslash"},
    {"`", "grave"},
    {"arrowup", "Up"},
    {"arrowdown", "Down"},
    {"arrowleft", "Left"},
    {"arrowright", "Right"},
    {"del", "Delete"},
    {"comma", "comma"},
    {"period", "period"},
}};

// Expects lower case, as the table is compared byte for byte. A single letter or digit names
// itself, so "f" is the letter and does not reach the function-key branch; "f5" gives "F5", while
// "f25" gives nothing.
std::optional<std::string> key_name(std::string_view lower)
{
    if (lower.size() == 1 && ((lower[0] >= 'a' && lower[0] <= 'z') || (lower[0] >= '0' && lower[0] <= '9')))
        return std::string(lower);
    for (const auto& [name, keysym] : named_keys) {
        if (name == lower)
            return std::string(keysym);
    }
    // F1 to F24.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        int number = 0;
        for (char digit : lower.substr(1)) {
            if (digit < '0' || digit > '9')
                return std::nullopt;
            number = number * 10 + (digit - '0');
        }
        // The test on the first digit refuses a leading zero: "f05" would otherwise count as 5 and
        // pass for F5. A lone "f0" already fails the range.
        if (number >= 1 && number <= 24 && lower[1] != '0')
            return "F" + std::to_string(number);
    }
    return std::nullopt;
}

} // namespace

MenuNode::~MenuNode()
{
    // Items this node held alone go with it, and so do theirs; they are taken apart here one by one
    // rather than each destructor calling the next, so freeing a tree never nests on the stack.
    std::vector<std::shared_ptr<MenuNode>> pending = std::move(m_items);
    while (!pending.empty()) {
        std::shared_ptr<MenuNode> item = std::move(pending.back());
        pending.pop_back();
        // Done for items that live on elsewhere too: their pointer to this node would dangle, and
        // insert would go on refusing them as already in a menu.
        item->m_parent = nullptr;
        // One reference means that this local holds the item alone and it dies at the end of the
        // turn, so its items are taken over first. An item someone else still holds keeps its own
        // items.
        if (item.use_count() == 1) {
            std::ranges::move(item->m_items, std::back_inserter(pending));
            // Moving from the shared pointers left nulls in the list. The item's own destructor
            // would follow them if they stayed.
            item->m_items.clear();
        }
    }
}

// Adds the items in their given order before `position`; a position equal to the current count
// appends. All the checks come before the first change, so a refused call leaves the tree as it
// was. The pointers in `items` must not be null.
Status MenuNode::insert(std::size_t position, const std::vector<std::shared_ptr<MenuNode>>& items)
{
    if (!holds_items())
        return Error{"a " + std::string(menu_kind_name(kind)) + " item holds no items"};
    if (position > m_items.size())
        return Error{"position " + std::to_string(position) + " is past the end of a menu with " +
                     std::to_string(m_items.size()) + " items"};
    // Every check costs a step per item, so a call of n items costs n steps, not n²: how deep this
    // node sits and the top of its tree are worked out once, and the items already met are kept in a
    // set. An item in no menu can hold this node only by being the top of its tree.
    std::size_t levels_above = 0;
    // The count includes this node: for a submenu directly in a root it ends at 2, with `top` at
    // the root. Adding an item without items of its own then makes 2 + 1 = 3 levels.
    const MenuNode* top = this;
    for (const MenuNode* holder = this; holder != nullptr; holder = holder->m_parent) {
        top = holder;
        ++levels_above;
    }
    std::unordered_set<const MenuNode*> met;
    met.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuNode& item = *items[i];
        const auto which = [&] { return "item " + std::to_string(i) + " (`" + item.id + "`)"; };
        if (item.kind == MenuKind::menu)
            return Error{which() + " is a menu, which is never an item: make it a submenu"};
        if (item.m_parent != nullptr)
            return Error{which() + " is in a menu already; remove it from there first"};
        // This also catches a root inserted into itself, since `top` is then this node. A node
        // that has a parent was already refused by the check above.
        if (&item == top)
            return Error{which() + " would hold itself"};
        // Before the depth, which walks the item's own items: a submenu listed many times is walked once.
        if (!met.insert(&item).second)
            return Error{which() + " is listed twice"};
        if (levels_above + item.levels() > max_menu_levels)
            return Error{which() + " would make the menu deeper than " + std::to_string(max_menu_levels) +
                         " levels, the most one may have"};
    }
    // The list takes its references first and the parents are set after, so running out of memory
    // here leaves no item pointing at a menu that does not hold it.
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), items.begin(), items.end());
    for (const auto& item : items)
        item->m_parent = this;
    return Ok{};
}

// The item is matched by address, not by id, so another item with the same id is left alone.
Status MenuNode::remove(const MenuNode& item)
{
    if (item.m_parent != this)
        return Error{"`" + item.id + "` is not an item of this menu"};
    const auto found = std::ranges::find_if(m_items, [&](const auto& held) { return held.get() == &item; });
    if (found == m_items.end())
        return Error{"`" + item.id + "` is not an item of this menu"};
    (*found)->m_parent = nullptr;
    // This may free the item, if the menu held the last reference; `item` must not be used after
    // it. The parent is cleared before, while `found` is still valid.
    m_items.erase(found);
    return Ok{};
}

// Hands the item to the caller with its own items still in it, and with no parent, so it can be
// inserted elsewhere.
Result<std::shared_ptr<MenuNode>> MenuNode::remove_at(std::size_t position)
{
    if (position >= m_items.size())
        return Error{"there is no item at position " + std::to_string(position) + " of a menu with " +
                     std::to_string(m_items.size()) + " items"};
    // A copy, taken before the erase, keeps the item alive when the menu was its last holder.
    std::shared_ptr<MenuNode> item = m_items[position];
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
    item->m_parent = nullptr;
    return item;
}

// Looks below this node and does not compare the node's own id. Where ids repeat, the first in
// menu order wins: with A holding B, then C, the order is A, B, C. Null when there is no match.
std::shared_ptr<MenuNode> MenuNode::find(std::string_view item_id) const
{
    // Depth first, each item before the items it holds; the way down is kept on the heap.
    std::vector<std::pair<const MenuNode*, std::size_t>> way{{this, 0}};
    while (!way.empty()) {
        // References into the last entry, so that advancing `next` is remembered when the walk
        // comes back up to this holder.
        auto& [holder, next] = way.back();
        if (next == holder->m_items.size()) {
            way.pop_back();
            continue;
        }
        // The index moves on before emplace_back below, which may reallocate `way` and leave
        // `holder` and `next` dangling. `item` stays valid, as it refers to the holder's own list.
        const std::shared_ptr<MenuNode>& item = holder->m_items[next++];
        if (item->id == item_id)
            return item;
        if (!item->m_items.empty())
            way.emplace_back(item.get(), 0);
    }
    return nullptr;
}

// Counts the levels from this node down, itself included: 1 for a node without items, 2 for a
// submenu of plain items. insert adds this to the levels above.
std::size_t MenuNode::levels() const
{
    std::size_t deepest = 0;
    std::vector<std::pair<const MenuNode*, std::size_t>> pending{{this, 1}};
    while (!pending.empty()) {
        // A copy rather than a reference, because the entry is popped before its values are used.
        const auto [node, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const auto& item : node->m_items)
            pending.emplace_back(item.get(), level + 1);
    }
    return deepest;
}

// Dereferences the row it finds, so a kind has to be in kind_names before it can be passed here;
// insert relies on this for its error text.
std::string_view menu_kind_name(MenuKind kind)
{
    return std::ranges::find(kind_names, kind, &std::pair<std::string_view, MenuKind>::second)->first;
}

// The match is exact, case included: "submenu" is found, "Submenu" gives nothing.
std::optional<MenuKind> menu_kind_from_name(std::string_view name)
{
    const auto row = std::ranges::find(kind_names, name, &std::pair<std::string_view, MenuKind>::first);
    return row == kind_names.end() ? std::nullopt : std::optional(row->second);
}

std::optional<PredefinedItem> predefined_item_from_name(std::string_view name)
{
    const auto row = std::ranges::find(predefined_rows, name, &PredefinedRow::name);
    return row == predefined_rows.end() ? std::nullopt : std::optional(row->item);
}

// The about item is answered before the table is read, since its row has an empty text. A
// separator's text is empty as well and is returned so.
std::string predefined_text(PredefinedItem item, const AboutInfo& about)
{
    if (item == PredefinedItem::about)
        return "_About " + about.name;
    return std::string(row_of(item).text);
}

// Nothing for an item whose row has no shortcut, such as minimize; an empty text would be an error
// to parse_accelerator.
std::optional<Accelerator> predefined_accelerator(PredefinedItem item)
{
    const std::string_view text = row_of(item).accelerator;
    if (text.empty())
        return std::nullopt;
    return parse_accelerator(text).value();
}

// Reads modifiers followed by one key, in either case: "Ctrl+Shift+Z" sets ctrl and shift and
// gives the key "z". Modifiers may come in any order, and repeating one changes nothing. The key
// is stored as a keysym name, so "Enter" becomes "Return".
Result<Accelerator> parse_accelerator(std::string_view text)
{
    const std::string quoted = "\"" + std::string(text) + "\"";
    if (text.empty())
        return Error{"an accelerator is not empty: write a key, such as \"Ctrl+Q\""};
    // The key "+" is written as itself: "Ctrl++", or "+" alone. The modifiers are what comes before
    // the "+" that joins them to it.
    const bool plus_key = text == "+" || text.ends_with("++");
    // Stays empty for "+" alone, so the loop is skipped. For "Ctrl++" the last two characters are
    // cut off, which leaves "Ctrl" as the one part.
    std::vector<std::string_view> parts;
    if (!plus_key)
        parts = split(text, "+");
    else if (text != "+")
        parts = split(text.substr(0, text.size() - 2), "+");
    Accelerator accelerator;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string lower = ascii_lower(parts[i]);
        if (lower.empty())
            return Error{quoted + " has an empty part next to a \"+\""};
        // The last part is the key unless the key is "+", in which case each part is a modifier.
        // "Ctrl" alone is therefore refused as a key.
        if (i + 1 == parts.size() && !plus_key) {
            auto key = key_name(lower);
            if (!key)
                return Error{"`" + std::string(parts[i]) + "` in " + quoted +
                             " is not a key: write a letter, a digit, a punctuation mark, F1 to F24 or a key name "
                             "such as Enter or PageUp"};
            accelerator.key = std::move(*key);
            return accelerator;
        }
        const auto modifier = std::ranges::find(modifier_rows, lower, &ModifierRow::name);
        if (modifier == modifier_rows.end())
            return Error{"`" + std::string(parts[i]) + "` in " + quoted +
                         " is not a modifier (Ctrl, Shift, Alt or Super); only the last part names the key"};
        accelerator.*(modifier->flag) = true;
    }
    // Reached when the key is "+" itself; for other keys the loop has returned at its last part.
    accelerator.key = "plus";
    return accelerator;
}

// Each node takes one id from `next_id`, the root first. A submenu's items are made before the
// submenu, being arguments of the call: with ids counting from 1, the first submenu's three items
// get 2 to 4 and the submenu 5.
std::shared_ptr<MenuNode> make_default_menu(const AboutInfo& about, const std::function<std::string()>& next_id)
{
    auto item = [&](PredefinedItem which) {
        auto node = std::make_shared<MenuNode>(MenuKind::predefined, next_id());
        node->predefined = which;
        node->about = about;
        node->text = predefined_text(which, about);
        node->accelerator = predefined_accelerator(which);
        return node;
    };
    // The result of insert is dropped because these items are freshly made: none has a parent, and
    // none is listed twice.
    auto submenu = [&](std::string text, std::vector<std::shared_ptr<MenuNode>> items) {
        auto node = std::make_shared<MenuNode>(MenuKind::submenu, next_id());
        node->text = std::move(text);
        (void)node->insert(0, items);
        return node;
    };
    using P = PredefinedItem;
    auto root = std::make_shared<MenuNode>(MenuKind::menu, next_id());
    // An empty application name would leave the first submenu without a label, hence the fallback.
    const std::vector<std::shared_ptr<MenuNode>> submenus{
        submenu(about.name.empty() ? "_App" : about.name, {item(P::about), item(P::separator), item(P::quit)}),
        submenu("_Edit",
                {item(P::undo),
                 item(P::redo),
                 item(P::separator),
                 item(P::cut),
                 item(P::copy),
                 item(P::paste),
                 item(P::separator),
                 item(P::select_all)}),
        submenu("_Window", {item(P::minimize), item(P::maximize), item(P::separator), item(P::close_window)}),
    };
    (void)root->insert(0, submenus);
    return root;
}

} // namespace hull
