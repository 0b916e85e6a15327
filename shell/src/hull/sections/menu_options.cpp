/*
 * Fills a menu node from the options of a call and says which kinds of node have which properties.
 * Each plain state (text, enabled, checked) is described once by a NodeState value holding its
 * name, its field, the test for kinds that have it and its type check, so one template handles all
 * three. node_from_options applies the predefined item first, then the states, then the
 * accelerator, and returns the first refusal. The id is read separately, and options_arg supplies
 * the object the other functions look in.
 */
#include "hull/sections/menu_options.hpp"

#include "hull/bridge/args.hpp"

#include <tuple>
#include <utility>

namespace hull {

// Only a top-level menu and a separator lack a text; a submenu has one, and so has a predefined
// item such as copy.
bool has_text(const MenuNode& node) { return node.kind != MenuKind::menu && !node.is_separator(); }
bool has_state(const MenuNode& node) { return has_text(node); }
bool is_check(const MenuNode& node) { return node.kind == MenuKind::check; }
bool is_icon(const MenuNode& node) { return node.kind == MenuKind::icon; }
// Narrower than has_text: a submenu has a text but takes no accelerator.
bool takes_accelerator(const MenuNode& node)
{
    return node.kind == MenuKind::normal || node.kind == MenuKind::check || node.kind == MenuKind::icon ||
           (node.kind == MenuKind::predefined && !node.is_separator());
}
bool holds_items(const MenuNode& node) { return node.holds_items(); }

// Names the node for refusals, as in "a separator has no text" or "an icon item". A menu and a
// separator are answered first because they do not take the "item" ending.
std::string describe(const MenuNode& node)
{
    if (node.kind == MenuKind::menu)
        return "a menu";
    if (node.is_separator())
        return "a separator";
    return (node.kind == MenuKind::icon ? "an " : "a ") + std::string(menu_kind_name(node.kind)) + " item";
}

namespace {

// An option whose value is not of the type it takes: "`text` is integer `5`, expected a string".
Error wrong_type(const Invocation& call, std::string_view name, const Json& value, std::string_view expected)
{
    return invalid_arg(call,
                       "options",
                       "`" + std::string(name) + "` is " + describe_json_value(value) + ", expected " +
                           std::string(expected));
}

// A null is refused here like any other value that is not a boolean, whereas a null among the
// options counts as not given.
Result<bool> bool_arg(const Invocation& call, std::string_view key)
{
    HULL_TRY(value, required_arg(call, key));
    if (!value->is_boolean())
        return invalid_arg(call, key, "invalid type: " + describe_json_value(*value) + ", expected a boolean");
    return value->get<bool>();
}

Result<std::string> text_arg(const Invocation& call, std::string_view key) { return string_arg(call, key); }

} // namespace

constexpr NodeState<std::string> text_state{
    .name = "text",
    .argument = "text",
    .has = &has_text,
    .field = &MenuNode::text,
    .read = &text_arg,
    .option_fits = &Json::is_string,
    .option_expected = "a string",
};
constexpr NodeState<bool> enabled_state{
    .name = "enabled state",
    .argument = "enabled",
    .has = &has_state,
    .field = &MenuNode::enabled,
    .read = &bool_arg,
    .option_fits = &Json::is_boolean,
    .option_expected = "a boolean",
};
// The one state with a refusal text of its own: `checked` on a normal item answers "only a check
// item is checked", where the other states build "... has no ..." from describe and their name.
constexpr NodeState<bool> checked_state{
    .name = "checked state",
    .argument = "checked",
    .has = &is_check,
    .field = &MenuNode::checked,
    .read = &bool_arg,
    .option_fits = &Json::is_boolean,
    .option_expected = "a boolean",
    .option_refused = "only a check item is checked",
};

namespace {

// The states `new` takes as options, in the order they are checked.
constexpr std::tuple node_states{text_state, enabled_state, checked_state};

// Sets the state `state` of `node` from its option, when `options` give it.
template <typename T>
Status state_from_option(const Invocation& call, const Json& options, const NodeState<T>& state, MenuNode& node)
{
    const Json* value = option(options, state.argument);
    if (!value)
        return Ok{};
    // The type is checked before the kind, so a `text` of 5 given for a separator is refused for
    // its type. option_fits points to a member function of Json, hence the call through the
    // pointer.
    if (!(value->*state.option_fits)())
        return wrong_type(call, state.argument, *value, state.option_expected);
    if (!state.has(node))
        return invalid_arg(call,
                           "options",
                           state.option_refused.empty() ? describe(node) + " has no " + std::string(state.name)
                                                        : std::string(state.option_refused));
    node.*state.field = value->get<T>();
    return Ok{};
}

// Sets every state the options give, in the order of node_states; stops at the first refusal.
Status states_from_options(const Invocation& call, const Json& options, MenuNode& node)
{
    // The fold visits every state whatever happens, so the test of outcome inside take is what
    // stops the work after a refusal. A fold is needed because the states differ in type.
    Status outcome = Ok{};
    const auto take = [&](const auto& state) {
        if (outcome)
            outcome = state_from_option(call, options, state, node);
    };
    std::apply([&](const auto&... state) { (take(state), ...); }, node_states);
    return outcome;
}

// Which predefined item `node` is, from the `item` option; it takes that item's text and accelerator.
Status predefined_from_options(const Invocation& call, const Json& options, MenuNode& node)
{
    const Json* item = option(options, "item");
    // A missing, null or non-string `item` gets the same answer, which lists the names.
    if (!item || !item->is_string())
        return invalid_arg(call,
                           "options",
                           "a predefined item names its `item`: separator, copy, cut, paste, "
                           "select_all, undo, redo, minimize, maximize, close_window, quit or "
                           "about");
    const auto which = predefined_item_from_name(item->get<std::string>());
    if (!which)
        return invalid_arg(call, "options", "`" + item->get<std::string>() + "` is not a predefined item");
    node.predefined = *which;
    // node.about is read here, so the caller has to fill it in before the options are applied.
    node.text = predefined_text(*which, node.about);
    node.accelerator = predefined_accelerator(*which);
    return Ok{};
}

// The accelerator of `node` from its option, when `options` give it.
Status accelerator_from_options(const Invocation& call, const Json& options, MenuNode& node)
{
    const Json* value = option(options, "accelerator");
    if (!value)
        return Ok{};
    if (!value->is_string())
        return wrong_type(call, "accelerator", *value, "a string");
    // For a predefined node this relies on the item being chosen already, since a separator is
    // refused and the others are not.
    if (!takes_accelerator(node))
        return invalid_arg(call, "options", describe(node) + " has no accelerator");
    auto accelerator = parse_accelerator(value->get<std::string>());
    if (!accelerator)
        return invalid_arg(call, "options", accelerator.error());
    node.accelerator = std::move(accelerator).value();
    return Ok{};
}

} // namespace

Result<const Json*> options_arg(const Invocation& call)
{
    // Read where the call holds them: an icon's bytes among them may run to megabytes.
    static const Json none = Json::object();
    // A missing `options` and a null one both become the shared empty object. The pointer returned
    // otherwise leads into the call's own arguments, so it must not be kept longer than they are.
    const Json* given = optional_arg(call, "options");
    const Json* options = given && !given->is_null() ? given : &none;
    if (!options->is_object())
        return invalid_arg(call, "options", "invalid type: " + describe_json_value(*options) + ", expected a map");
    return options;
}

const Json* option(const Json& options, std::string_view name)
{
    const auto it = options.find(name);
    // Null counts as not given, so it clears nothing: `accelerator` null beside `item` "copy"
    // leaves the accelerator that copy brings.
    return it == options.end() || it->is_null() ? nullptr : &*it;
}

Result<std::optional<std::string>> id_option(const Invocation& call, const Json& options)
{
    const Json* value = option(options, "id");
    if (!value)
        return std::optional<std::string>();
    // The type test must come first, since get_ref throws for a value that is not a string. An
    // empty id is refused, not treated as absent; an absent one gives an empty optional.
    if (!value->is_string() || value->get_ref<const std::string&>().empty())
        return wrong_type(call, "id", *value, "a text that is not empty");
    return std::optional<std::string>(value->get<std::string>());
}

Status node_from_options(const Invocation& call, const Json& options, MenuNode& node)
{
    // The predefined item goes first because it overwrites text and accelerator. With `item`
    // "copy" and `text` "Duplicate", the node takes copy's text and then "Duplicate"; in the
    // reverse order the given text would be lost. A refusal further down leaves earlier options
    // set in the node.
    if (node.kind == MenuKind::predefined)
        HULL_CHECK(predefined_from_options(call, options, node));
    HULL_CHECK(states_from_options(call, options, node));
    return accelerator_from_options(call, options, node);
}

} // namespace hull
