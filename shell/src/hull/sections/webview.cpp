#include "hull/sections/webview.hpp"

#include "hull/sections/window.hpp"

namespace hull {
namespace {

// Every window holds exactly one web view, labelled like the window.
Result<Json> all_webviews(const Invocation&, Backend& backend)
{
    Json list = Json::array();
    for (const std::string& label : backend.window_labels())
        list.push_back({{"label", label}, {"windowLabel", label}});
    return list;
}

// Where the web view starts inside its window, in physical pixels: the top left corner, or below the
// window's menu bar.
Result<Json> webview_position(const Invocation& call, Backend& backend)
{
    HULL_TRY(webview, find_target(call, TargetKind::webview, backend));
    const WindowFacts& facts = webview.facts;
    return physical_point(facts.webview_x, facts.webview_y, facts.scale);
}

// The web view's own size in physical pixels, the page's: less than the window's inner size by the
// menu bar, when the window shows one.
Result<Json> webview_size(const Invocation& call, Backend& backend)
{
    HULL_TRY(webview, find_target(call, TargetKind::webview, backend));
    const WindowFacts& facts = webview.facts;
    return physical_extent(facts.webview_width, facts.webview_height, facts.scale);
}

Result<Json> toggle_devtools(const Invocation& call, Backend& backend)
{
    HULL_TRY(webview, find_target(call, TargetKind::webview, backend));
    if (!webview.facts.devtools)
        return Error{"the web inspector of `" + webview.label +
                     "` cannot be opened: developer extras are switched off for this webview"};
    backend.perform(webview.label, WindowAction::toggle_devtools);
    return Json();
}

} // namespace

WebviewSection::WebviewSection(Backend& backend)
    : Section("webview", {
                             {"get_all_webviews", with_backend(backend, all_webviews)},
                             {"webview_position", with_backend(backend, webview_position)},
                             {"webview_size", with_backend(backend, webview_size)},
                             {"internal_toggle_devtools", with_backend(backend, toggle_devtools)},
                         })
{
}

} // namespace hull
