#pragma once

// The shell's document-creation scripts (embedded from js/ at build time) and how values of the run
// are put into them.

#include <string>
#include <string_view>

namespace hull {

namespace scripts {
// In the order a web view registers them.
extern const std::string_view bridge;       // marker flag and the internal bridge object
extern const std::string_view transport;    // the send operation (carries the invocation key)
extern const std::string_view identity;     // labels of the current window and web view
extern const std::string_view core;         // callbacks, invoke, file-source conversion, events
extern const std::string_view opener_links; // the opener's link interception
extern const std::string_view path;         // path separators
extern const std::string_view event;        // event listener bookkeeping
extern const std::string_view drag;         // the window section's drag-region script
extern const std::string_view api;          // window.__HULL__, the script interface object
extern const std::string_view api_opener;   // window.__HULL__.opener
} // namespace scripts

// The values a script may refer to. In a script's source each appears as a bare token
// (__HULL_INVOKE_KEY__, __HULL_WINDOW_LABEL__, __HULL_WEBVIEW_LABEL__, __HULL_ORIGIN__) that is
// replaced by the value as a JSON string literal.
struct ScriptValues {
    std::string_view invoke_key;
    std::string_view window_label;
    std::string_view webview_label;
    std::string_view origin;
};

[[nodiscard]] std::string render_script(std::string_view source, const ScriptValues& values);

} // namespace hull
