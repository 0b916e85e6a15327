#pragma once

// What each kind of menu node has, and how page script gives it: the states it reads and sets by name
// (text, enabled, checked), and the options of menu|new that set a node's predefined item, states and
// accelerator (see menu.hpp for the commands). The icon and items options need the page's resources,
// so the section reads those itself.

#include "hull/base/result.hpp"
#include "hull/bridge/invoke.hpp"
#include "hull/menu/menu.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace hull {

// Which kinds of node have what: a text and an enabled state (items other than separators), a checked
// state (check items), an icon (icon items), an accelerator (items that can be chosen) and items
// (menus and submenus).
[[nodiscard]] bool has_text(const MenuNode& node);
[[nodiscard]] bool has_state(const MenuNode& node);
[[nodiscard]] bool is_check(const MenuNode& node);
[[nodiscard]] bool is_icon(const MenuNode& node);
[[nodiscard]] bool takes_accelerator(const MenuNode& node);
[[nodiscard]] bool holds_items(const MenuNode& node);

// The node as errors name it: "a menu", "a separator", "a check item", "an icon item".
[[nodiscard]] std::string describe(const MenuNode& node);

// A state of a node that page script reads and sets by name, and may give as an option of `new`.
template <typename T>
struct NodeState {
    std::string_view name;     // what errors call it: "enabled state"
    std::string_view argument; // the setter's argument, and the option's name: "enabled"
    bool (*has)(const MenuNode&);
    T MenuNode::*field; // where the node keeps it
    Result<T> (*read)(const Invocation&, std::string_view key);
    bool (Json::*option_fits)() const noexcept; // whether an option's value is of the state's type
    std::string_view option_expected;           // that type, as errors name it: "a boolean"
    std::string_view option_refused = {};       // the option refused on a kind without the state;
                                                // empty: "<node> has no <name>"
};

extern const NodeState<std::string> text_state;
extern const NodeState<bool> enabled_state;
extern const NodeState<bool> checked_state;

// The `options` argument of `new`, as the call holds it: missing and null read as no options (an empty
// map); anything but a map is refused. Never a null pointer.
[[nodiscard]] Result<const Json*> options_arg(const Invocation& call);

// The option `name` of `options`, or a null pointer when it is missing or null.
[[nodiscard]] const Json* option(const Json& options, std::string_view name);

// The `id` option, when given: a text that is not empty.
[[nodiscard]] Result<std::optional<std::string>> id_option(const Invocation& call, const Json& options);

// Sets on the new `node` what `options` give of its predefined item (which a predefined node must
// name), its states and its accelerator, in that order; refused under `options` at the first option
// whose value does not fit, or that the node's kind does not take.
[[nodiscard]] Status node_from_options(const Invocation& call, const Json& options, MenuNode& node);

} // namespace hull
