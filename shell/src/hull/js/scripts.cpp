/*
 * Selects the embedded scripts of the script interface, and fills a script's tokens with values
 * dumped as JSON, so that a quote or backslash in a value is escaped and cannot end its literal
 * early.
 */
#include "hull/js/scripts.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace hull {

std::vector<std::string_view> scripts::interface_scripts()
{
    std::vector<std::string_view> list;
    for (const scripts::Script& script : scripts::in_order) {
        if (script.inclusion == scripts::Inclusion::interface)
            list.push_back(script.source);
    }
    return list;
}

std::string render_script(std::string_view source, const ScriptValues& values)
{
    const std::array<std::pair<std::string_view, std::string_view>, 4> tokens{{
        {"__HULL_INVOKE_KEY__", values.invoke_key},
        {"__HULL_WINDOW_LABEL__", values.window_label},
        {"__HULL_WEBVIEW_LABEL__", values.webview_label},
        {"__HULL_ORIGIN__", values.origin},
    }};
    std::string out(source);
    for (const auto& [token, value] : tokens) {
        const std::string literal = nlohmann::json(value).dump();
        // The search goes on after the literal just written, so a value containing its own token
        // is not replaced again without end.
        for (auto at = out.find(token); at != std::string::npos; at = out.find(token, at + literal.size()))
            out.replace(at, token.size(), literal);
    }
    return out;
}

} // namespace hull
