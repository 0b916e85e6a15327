// The web context the web views share, made with the first window.

#include "hull/gtk/web_context.hpp"

#include "hull/gtk/byte_channel/channel.hpp"
#include "hull/gtk/sandbox_trial.hpp"
#include "hull/gtk/scheme.hpp"

#include <cstdio>
#include <string>

namespace hull::gtk {
namespace {

// The folder of the shell's module for the web process: beside the executable in a build tree, in the
// library folder of the executable's prefix once installed. Empty, with one line on standard error,
// when neither holds it.
std::string web_process_module_dir()
{
    const GCharPtr executable(g_file_read_link("/proc/self/exe", nullptr));
    if (executable) {
        const GCharPtr bin(g_path_get_dirname(executable.get()));
        for (const char* folder : {web_process_module_folder, HULL_WEB_PROCESS_MODULE_FROM_BIN}) {
            const std::string candidate = std::string(bin.get()) + "/" + folder;
            if (g_file_test((candidate + "/" HULL_WEB_PROCESS_MODULE).c_str(), G_FILE_TEST_IS_REGULAR))
                return candidate;
        }
    }
    std::fputs("hull: the web process module " HULL_WEB_PROCESS_MODULE
               " is missing: answers with large bytes will fail\n",
               stderr);
    return {};
}

} // namespace

// The web context every web view shares: the application's data and cache folders (the engine's
// defaults when the core names none), web processes in WebKit's sandbox where the sandbox can start
// (see sandbox_trial.cpp), the page origin's scheme answered by the core, and no downloads.
GObjectPtr<WebKitWebContext> create_web_context(const WebviewSetup& setup)
{
    GObjectPtr<WebKitWebsiteDataManager> data(
        setup.data_dir.empty()
            ? webkit_website_data_manager_new(nullptr)
            : webkit_website_data_manager_new("base-data-directory",
                                              setup.data_dir.c_str(),
                                              "base-cache-directory",
                                              setup.cache_dir.empty() ? nullptr : setup.cache_dir.c_str(),
                                              nullptr));
    // A document of another site than the one its web process shows (a page the shell's page links
    // to) is loaded in a web process of its own, and the shell's origin in a fresh one when the view
    // comes back: a document that takes over its process then holds no process that shows the
    // shell's page, with its invocation key and grants. The engine keeps this off by default in this
    // API version and reads it only when the context is made.
    GObjectPtr<WebKitWebContext> context(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT,
                                        "website-data-manager",
                                        data.get(),
                                        "process-swap-on-cross-site-navigation-enabled",
                                        TRUE,
                                        nullptr)));
    // Only what the engine grants by default: the page and its font come from memory, through the
    // scheme handler in this process, so the web process needs no file of ours but its module, whose
    // folder the engine makes readable in the sandbox itself.
    webkit_web_context_set_sandbox_enabled(context.get(), web_sandbox_usable());
    if (const std::string modules = web_process_module_dir(); !modules.empty())
        webkit_web_context_set_web_extensions_directory(context.get(), modules.c_str());
    // One page: the engine's caches are sized for a document viewer, not for a browser.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    serve_scheme(context.get(), setup.scheme, setup.origin, setup.serve);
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
