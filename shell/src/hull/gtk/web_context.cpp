// The web context the web views share, made with the first window.

#include "hull/gtk/web_context.hpp"

#include "hull/gtk/sandbox_trial.hpp"
#include "hull/gtk/scheme.hpp"

#include <cstdio>

namespace hull::gtk {

// The web context every web view shares: the application's data and cache folders (the engine's
// defaults when the core names none), one web process in WebKit's sandbox where the sandbox can start
// (see sandbox_trial.cpp), the page origin's scheme answered by the core, and no downloads.
GObjectPtr<WebKitWebContext> create_web_context(const WebviewSetup& setup, ParkedFetch fetch_parked)
{
    GObjectPtr<WebKitWebsiteDataManager> data(
        setup.data_dir.empty()
            ? webkit_website_data_manager_new(nullptr)
            : webkit_website_data_manager_new("base-data-directory",
                                              setup.data_dir.c_str(),
                                              "base-cache-directory",
                                              setup.cache_dir.empty() ? nullptr : setup.cache_dir.c_str(),
                                              nullptr));
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
    // Only what the engine grants by default: the page and its font come from memory, through the
    // scheme handler in this process, so the web process needs no file of ours.
    webkit_web_context_set_sandbox_enabled(context.get(), web_sandbox_usable());
    // One page, one web process: nothing is gained from a second one.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    serve_scheme(context.get(), setup.scheme, setup.origin, setup.serve, std::move(fetch_parked));
    // No command writes files, so no download may either (see hull/webview/response_policy.hpp): each one is
    // cancelled as it starts, before the engine has chosen where to save it or written anything. The
    // page is not told; standard error says that it happened, not what the page asked for.
    g_signal_connect(context.get(),
                     "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                         webkit_download_cancel(download);
                         std::fputs("hull: refused a download: no command writes files\n", stderr);
                     }),
                     nullptr);
    return context;
}

} // namespace hull::gtk
