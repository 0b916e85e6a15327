/*
 * Answers page script's menu commands by building and changing trees of shared menu nodes. A
 * command on an existing node finds it by rid among the caller's resources, refuses a node of the
 * wrong kind, and after a change tells the backend, so that what is on screen follows the tree. A
 * node answered to the page goes through answer_node, which gives it a rid if it has none there.
 * Making a node and setting an icon may wait for a decode, so they check the call first and finish
 * in a callback. Choices made on screen come in through `chosen` and go out as events.
 */
#include "hull/sections/menu.hpp"

#include "hull/bridge/args.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace hull {
namespace {

std::string kind_text(const MenuNode& node) { return std::string(menu_kind_name(node.kind)); }

Result<std::size_t> position_arg(const Invocation& call)
{
    HULL_TRY(position, u32_arg(call, "position"));
    return std::size_t{position};
}

// Where append and prepend put the items they add.
constexpr std::optional<std::size_t> at_the_end;
constexpr std::optional<std::size_t> at_the_top = 0;

} // namespace

// Several commands share one method: the argument after `this` picks the place for append and
// prepend, or the node field for the state commands. `m_icons` is built from the member
// `m_resources`, because the parameter has been moved from, so that member has to be declared
// ahead of `m_icons`.
MenuSection::MenuSection(std::shared_ptr<ResourceTable> resources, Backend& backend, EventSection& events,
                         AboutInfo about)
    : Section("menu",
              {
                  {"new", row<&MenuSection::make>(this)},
                  {"append", row<&MenuSection::add_items>(this, at_the_end)},
                  {"prepend", row<&MenuSection::add_items>(this, at_the_top)},
                  {"insert", row<&MenuSection::insert>(this)},
                  {"remove", row<&MenuSection::remove>(this)},
                  {"remove_at", row<&MenuSection::remove_at>(this)},
                  {"items", row<&MenuSection::items>(this)},
                  {"get", row<&MenuSection::get>(this)},
                  {"popup", row<&MenuSection::popup>(this)},
                  {"create_default", row<&MenuSection::create_default>(this)},
                  {"set_as_app_menu", row<&MenuSection::set_as_app_menu>(this)},
                  {"set_as_window_menu", row<&MenuSection::set_as_window_menu>(this)},
                  {"text", row<&MenuSection::read_state<std::string>>(this, text_state)},
                  {"set_text", row<&MenuSection::write_state<std::string>>(this, text_state)},
                  {"is_enabled", row<&MenuSection::read_state<bool>>(this, enabled_state)},
                  {"set_enabled", row<&MenuSection::write_state<bool>>(this, enabled_state)},
                  {"set_accelerator", row<&MenuSection::set_accelerator>(this)},
                  // Menus of another desktop's application menu bar; this one has no such place.
                  {"set_as_windows_menu_for_nsapp", row<&MenuSection::exists>(this)},
                  {"set_as_help_menu_for_nsapp", row<&MenuSection::exists>(this)},
                  {"is_checked", row<&MenuSection::read_state<bool>>(this, checked_state)},
                  {"set_checked", row<&MenuSection::write_state<bool>>(this, checked_state)},
                  {"set_icon", row<&MenuSection::set_icon>(this)},
              })
    , m_resources(std::move(resources))
    , m_backend(backend)
    , m_icons(m_resources, backend)
    , m_events(events)
    , m_bars(backend)
    , m_about(std::move(about))
{
}

// The mark is turned over before the event goes out, so a page that asks `is_checked` on hearing
// it gets the new value.
void MenuSection::chosen(std::string_view window, const NodePtr& item)
{
    // The toolkit has already turned a check item's mark over on screen; the tree follows, and so does
    // every other place that shows the item.
    if (item->kind == MenuKind::check) {
        item->checked = !item->checked;
        m_backend.menu_changed(*item);
    }
    // Sent to the label of the window where the item was chosen: with `main`, listeners for `main`
    // and those that hear any target get it, one for `settings` does not.
    m_events.deliver(menu_event_name, EventTarget{EventTarget::Kind::label, std::string(window)}, Json(item->id));
}

// A number is used up even when the node it was taken for is refused afterwards, so the ids may
// have gaps.
std::string MenuSection::next_id() { return "hull-menu-" + std::to_string(++m_last_generated_id); }

Result<MenuSection::NodePtr> MenuSection::node_arg(const Invocation& call, std::string_view key) const
{
    return resource_arg<MenuNode>(call, *m_resources, key);
}

// Finds the node and checks with `has` that the command fits it. Handlers call this ahead of any
// change, so `set_checked` on a node without a mark is refused under `rid` and alters nothing.
Result<MenuSection::NodePtr> MenuSection::node_with(const Invocation& call, std::string_view what,
                                                    bool (*has)(const MenuNode&)) const
{
    HULL_TRY(node, node_arg(call));
    if (!has(*node))
        return invalid_arg(call, "rid", describe(*node) + " has no " + std::string(what));
    return node;
}

// Takes a single rid, 7, as the list [7], and keeps the order given. It is all or nothing: the
// first bad entry refuses the call while the caller has not yet touched its menu.
Result<std::vector<MenuSection::NodePtr>> MenuSection::nodes_arg(const Invocation& call, std::string_view key) const
{
    HULL_TRY(value, required_arg(call, key));
    const bool one = value->is_number();
    if (!one && !value->is_array())
        return invalid_arg(
            call, key, "invalid type: " + describe_json_value(*value) + ", expected a rid or a list of rids");
    // By its length, before any rid is looked up.
    if (!one && value->size() > max_items_per_call)
        return invalid_arg(call,
                           key,
                           "holds " + std::to_string(value->size()) + " items, more than the " +
                               std::to_string(max_items_per_call) + " one call may carry");
    std::vector<NodePtr> nodes;
    nodes.reserve(one ? 1 : value->size());
    // Both arms yield a Json value that lives as long as the loop, so a list is copied here; the
    // length check above bounds that copy.
    for (const Json& item : one ? Json::array({*value}) : *value) {
        // Capped at the largest ResourceId, so the cast below cannot cut a bigger number down to
        // some other resource's id. The item number in the error counts from 0, as earlier entries
        // have each added one node: for [4, "x"] it is item 1.
        const auto rid = whole_number(item, std::numeric_limits<ResourceId>::max());
        if (!rid)
            return invalid_arg(
                call, key, "item " + std::to_string(nodes.size()) + " is " + describe_json_value(item) + ", not a rid");
        auto node = m_resources->get<MenuNode>(call.caller.webview, static_cast<ResourceId>(*rid));
        if (!node)
            return invalid_arg(call, key, node.error());
        nodes.push_back(std::move(node).value());
    }
    return nodes;
}

// Takes one share for each node, so a submenu with three items takes four. When the limit is met
// part way, the nodes already counted keep their shares until the tree is dropped, which the
// callers bring about by returning the error.
Status MenuSection::count_against_page(const Invocation& call, MenuNode& top)
{
    // Every node of the tree, the way down kept on the heap.
    std::vector<MenuNode*> pending{&top};
    while (!pending.empty()) {
        // Plain pointers are enough: `top` keeps the tree alive through its items, and nothing is
        // added or removed during the walk.
        MenuNode* node = pending.back();
        pending.pop_back();
        HULL_TRY(share, m_resources->take_share(call.caller.webview, 1, 0));
        node->share = std::move(share);
        for (const NodePtr& item : node->items())
            pending.push_back(item.get());
    }
    return Ok{};
}

// Answers `[rid, kind]`, using the node's old rid again while it still leads to this very node in
// the caller's web view. The pointers are compared because the stored number may be gone, or may
// name another node there; then the node is added anew and remembers the new rid.
Result<Json> MenuSection::answer_node(const Invocation& call, const NodePtr& node)
{
    const auto held = m_resources->get<MenuNode>(call.caller.webview, node->resource_id);
    if (!held || held.value() != node) {
        HULL_TRY(id, m_resources->add(call.caller.webview, node));
        node->resource_id = id;
    }
    return Json::array({node->resource_id, kind_text(*node)});
}

// Without a `window` argument the command is about the window the call came from.
Result<std::string> MenuSection::window_arg(const Invocation& call) const
{
    HULL_TRY(window, optional_string_arg(call, "window"));
    return window ? *window : call.caller.window;
}

// Does the part of `new` that needs the call's arguments and can be refused at once. The node
// belongs only to the result and has no rid yet, so an error on the way drops it together with its
// share of the page.
Result<MenuSection::NodeInMaking> MenuSection::start_node(const Invocation& call, Later& answer)
{
    HULL_TRY(kind_name, string_arg(call, "kind"));
    const auto kind = menu_kind_from_name(kind_name);
    if (!kind)
        return invalid_arg(call,
                           "kind",
                           "`" + kind_name +
                               "` is not a kind of menu node: menu, submenu, normal, check, icon or "
                               "predefined");
    HULL_TRY(given, options_arg(call));
    const Json& options = *given;
    HULL_TRY(id, id_option(call, options));
    auto node = std::make_shared<MenuNode>(*kind, id ? std::move(*id) : next_id());
    node->about = m_about;
    // Counted before the options are applied, so a page at its limit is refused before that work
    // and before any icon is read.
    HULL_CHECK(count_against_page(call, *node));
    HULL_CHECK(node_from_options(call, options, *node));
    NodeInMaking making{node, {}, std::nullopt};
    if (const Json* value = option(options, "icon")) {
        if (*kind != MenuKind::icon)
            return invalid_arg(call, "options", "only an icon item has an icon");
        HULL_TRY(icon, m_icons.read(call, "options", *value, answer));
        making.icon = std::move(icon);
    }
    // Copied, not looked up: the callback that finishes the node may get a call stripped of its
    // arguments.
    if (const Json* value = option(options, "items"))
        making.items = *value;
    return making;
}

// Runs once the icon is ready. The child rids are looked up only now, so one closed during the
// decode refuses the whole node. The new node enters the resource table last, so a refusal leaves
// no rid behind.
Result<Json> MenuSection::finish_node(const Invocation& call, const NodeInMaking& making, MenuIcon icon)
{
    const NodePtr& node = making.node;
    node->icon = std::move(icon);
    if (making.items) {
        if (!node->holds_items())
            return invalid_arg(call, "options", describe(*node) + " holds no items");
        // Wraps the saved list as an argument of its own so that nodes_arg can read it as it does
        // for `append`.
        Invocation inner = call;
        inner.args = Json{{"items", *making.items}};
        HULL_TRY(items, nodes_arg(inner, "items"));
        if (auto added = node->insert(0, items); !added)
            return invalid_arg(call, "options", added.error());
    }
    return answer_node(call, node);
}

void MenuSection::make(const Invocation& call, Later answer)
{
    auto making = start_node(call, answer);
    if (!making)
        return answer.settle(Error{making.error()});
    // Taken out before the call below, whose arguments are evaluated in no fixed order: the
    // lambda's capture moves the rest of `making` away.
    GivenIcon icon = std::move(making.value().icon);
    m_icons.when_ready(
        call,
        "options",
        std::move(icon),
        std::move(answer),
        // Shared: the node's share of its page moves with it, and a handler is copied.
        [this, making = std::make_shared<NodeInMaking>(std::move(making).value())](
            const Invocation& named, MenuIcon given) { return finish_node(named, *making, std::move(given)); });
}

// Serves append, prepend and insert; an empty `position` means the end, worked out from the menu's
// size at the time of the call.
Result<Json> MenuSection::add_items(const Invocation& call, std::optional<std::size_t> position)
{
    HULL_TRY(menu, node_with(call, "items", &holds_items));
    HULL_TRY(items, nodes_arg(call, "items"));
    // An empty optional compares less than any number, so append passes. For a menu of three
    // items, positions 0 to 3 are accepted, 3 being the end, and 4 is refused.
    if (position > menu->items().size())
        return invalid_arg(call,
                           "position",
                           "the menu has " + std::to_string(menu->items().size()) +
                               " items; the position is at most that");
    if (auto added = menu->insert(position.value_or(menu->items().size()), items); !added)
        return invalid_arg(call, "items", added.error());
    m_backend.menu_changed(*menu);
    return Json();
}

Result<Json> MenuSection::insert(const Invocation& call)
{
    HULL_TRY(position, position_arg(call));
    return add_items(call, position);
}

// Takes the item out of the menu only; its rid is not closed here, so the page can still use the
// node.
Result<Json> MenuSection::remove(const Invocation& call)
{
    HULL_TRY(menu, node_with(call, "items", &holds_items));
    HULL_TRY(item, node_arg(call, "item"));
    if (auto removed = menu->remove(*item); !removed)
        return invalid_arg(call, "item", removed.error());
    m_backend.menu_changed(*menu);
    return Json();
}

// Unlike `remove`, answers the node taken out, since the page named it by place and may hold no
// rid for it.
Result<Json> MenuSection::remove_at(const Invocation& call)
{
    HULL_TRY(menu, node_with(call, "items", &holds_items));
    HULL_TRY(position, position_arg(call));
    auto removed = menu->remove_at(position);
    if (!removed)
        return invalid_arg(call, "position", removed.error());
    m_backend.menu_changed(*menu);
    return answer_node(call, removed.value());
}

// Items the page has no rid for yet, such as those inside a default menu, are given one here, so a
// command that reads the menu can still be refused by the resource table.
Result<Json> MenuSection::items(const Invocation& call)
{
    HULL_TRY(menu, node_with(call, "items", &holds_items));
    Json list = Json::array();
    for (const NodePtr& item : menu->items()) {
        HULL_TRY(answer, answer_node(call, item));
        list.push_back(std::move(answer));
    }
    return list;
}

// An id that is not found answers null rather than an error.
Result<Json> MenuSection::get(const Invocation& call)
{
    HULL_TRY(menu, node_with(call, "items", &holds_items));
    HULL_TRY(id, string_arg(call, "id"));
    const NodePtr found = menu->find(id);
    return found ? answer_node(call, found) : Result<Json>(Json());
}

Result<Json> MenuSection::popup(const Invocation& call)
{
    HULL_TRY(menu, node_with(call, "items", &holds_items));
    HULL_TRY(window, window_arg(call));
    std::optional<Point> at;
    // A missing or null `at` leaves the point empty, and the backend is handed no position.
    if (const Json* value = optional_arg(call, "at"); value && !value->is_null()) {
        const auto coordinate = [&](const char* name) -> Result<int> {
            const auto it = value->is_object() ? value->find(name) : value->end();
            // Written as a negated "less than" so that NaN is refused too. The bound keeps the
            // cast to int in range; the cast drops the fraction, so 10.9 becomes 10 and -3.7
            // becomes -3.
            if (it == value->end() || !it->is_number() || !(std::abs(it->get<double>()) < 1e6))
                return invalid_arg(call, "at", "expected a map {x, y} of numbers of the window's logical pixels");
            return static_cast<int>(it->get<double>());
        };
        HULL_TRY(x, coordinate("x"));
        HULL_TRY(y, coordinate("y"));
        at = Point{x, y};
    }
    if (menu->items().empty())
        return invalid_arg(call, "rid", "the menu has no items to show");
    // The desktop says why: no such window, or one that is not on screen to pop up over.
    if (auto shown = m_backend.popup_menu(window, menu, at); !shown)
        return invalid_arg(call, "window", shown.error());
    return Json();
}

// The whole tree is counted against the page, but only the top node gets a rid here; `items` or
// `get` hands out the others when asked.
Result<Json> MenuSection::create_default(const Invocation& call)
{
    NodePtr menu = make_default_menu(m_about, [this] { return next_id(); });
    HULL_CHECK(count_against_page(call, *menu));
    return answer_node(call, menu);
}

Result<Json> MenuSection::set_as_app_menu(const Invocation& call)
{
    NodePtr menu;
    // The rid is looked at here first because a missing or null one is allowed and means no menu,
    // while node_with is for calls that must name a node.
    if (const Json* rid = optional_arg(call, "rid"); rid && !rid->is_null()) {
        HULL_TRY(node, node_with(call, "items", &holds_items));
        menu = std::move(node);
    }
    m_bars.set_app_menu(menu);
    return Json();
}

Result<Json> MenuSection::set_as_window_menu(const Invocation& call)
{
    HULL_TRY(window, window_arg(call));
    NodePtr menu;
    if (const Json* rid = optional_arg(call, "rid"); rid && !rid->is_null()) {
        HULL_TRY(node, node_with(call, "items", &holds_items));
        menu = std::move(node);
    }
    // A bad rid has been refused by now, so a failure at this point is put down to the window.
    if (auto set = m_bars.set_window_menu(window, menu); !set)
        return invalid_arg(call, "window", "there is no window `" + window + "`");
    return Json();
}

// One body for text, enabled and checked: `state` carries the check for whether a node has the
// field, the name used in the refusal and the pointer to the member.
template <typename T>
Result<Json> MenuSection::read_state(const Invocation& call, const NodeState<T>& state) const
{
    HULL_TRY(node, node_with(call, state.name, state.has));
    return Json((*node).*state.field);
}

template <typename T>
Result<Json> MenuSection::write_state(const Invocation& call, const NodeState<T>& state)
{
    HULL_TRY(node, node_with(call, state.name, state.has));
    // Read in full before the assignment, so an argument of the wrong type leaves the node and the
    // screen as they were.
    HULL_TRY(value, state.read(call, state.argument));
    (*node).*state.field = std::move(value);
    m_backend.menu_changed(*node);
    return Json();
}

// A missing or null accelerator clears the one the node has. Text is parsed before the node is
// touched, so a shortcut that cannot be parsed keeps the old one in place.
Result<Json> MenuSection::set_accelerator(const Invocation& call)
{
    HULL_TRY(node, node_with(call, "accelerator", &takes_accelerator));
    HULL_TRY(text, optional_string_arg(call, "accelerator"));
    std::optional<Accelerator> accelerator;
    if (text) {
        auto parsed = parse_accelerator(*text);
        if (!parsed)
            return invalid_arg(call, "accelerator", parsed.error());
        accelerator = std::move(parsed).value();
    }
    node->accelerator = std::move(accelerator);
    m_backend.menu_changed(*node);
    return Json();
}

// Checks the node and reads the icon at once, then shows it when it is ready. A null icon goes the
// same way with nothing to decode, and takes the present icon off.
void MenuSection::set_icon(const Invocation& call, Later answer)
{
    auto given = [&]() -> Result<std::pair<NodePtr, GivenIcon>> {
        HULL_TRY(node, node_with(call, "icon", &is_icon));
        HULL_TRY(value, required_arg(call, "icon"));
        if (value->is_null())
            return std::pair{node, GivenIcon{}};
        HULL_TRY(icon, m_icons.read(call, "icon", *value, answer));
        return std::pair{node, std::move(icon)};
    }();
    if (!given)
        return answer.settle(Error{given.error()});
    auto [node, icon] = std::move(given).value();
    // Numbers the calls so that the latest one wins, whatever order the decodes end in. Say a
    // large image gets 1 and a null icon after it gets 2: when the image is ready, 1 no longer
    // matches 2, and it is dropped with a null answer. Refused calls return above and take no
    // number, so they do not cancel an icon still on its way.
    node->icon_call = ++m_last_icon_call;
    m_icons.when_ready(
        call,
        "icon",
        std::move(icon),
        std::move(answer),
        [this, node = node, number = node->icon_call](const Invocation&, MenuIcon shown) -> Result<Json> {
            // A later call set the icon meanwhile (its decoding ended first, or it needed none).
            if (node->icon_call != number)
                return Json();
            node->icon = std::move(shown);
            m_backend.menu_changed(*node);
            return Json();
        });
}

// Checks that the rid names a node that holds items, then answers null without changing anything,
// so page script written for several desktops can make the call here too.
Result<Json> MenuSection::exists(const Invocation& call) const
{
    HULL_CHECK(node_with(call, "items", &holds_items));
    return Json();
}

} // namespace hull
