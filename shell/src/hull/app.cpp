/*
 * Assembles the application from the sections and the command handler a builder has collected,
 * then drives its event loop. build() makes the sections on the backend, creates the App around
 * context and backend, and wires them together last. run() opens the start-up windows once the
 * loop is ready, and create_window() gives each web view its scripts and a set of callbacks.
 * Through these callbacks, page requests, posted messages, drags and page changes come back into
 * the App and its wiring while the loop runs.
 */
#include "hull/app.hpp"

#include "hull/base/text.hpp"
#include "hull/desktop/folder_rules.hpp"
#include "hull/js/scripts.hpp"
#include "hull/sections/event.hpp"
#include "hull/sections/menu.hpp"
#include "hull/webview/crash_budget.hpp"
#include "hull/webview/webview_switches.hpp"

#include <algorithm>
#include <array>
#include <sys/random.h>

namespace hull {
namespace {

// The application's data or cache folder, the same that "plugin:path|resolve_directory" names, or
// nothing (the engine's default) when no home folder is known.
std::string app_folder(FolderKind kind, std::string_view identifier, const FolderEnvironment& environment)
{
    auto folder = resolve_folder(kind, identifier, environment);
    return folder ? folder.value() : std::string();
}

} // namespace

Result<std::string> make_invoke_key()
{
    std::array<unsigned char, 32> bytes{};
    std::size_t filled = 0;
    // getrandom may hand over fewer bytes than asked, so each pass asks for the rest: 20 bytes
    // from a first call leave 12 for the next. The full 32 bytes become 64 hex digits.
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0)
            return Error{"unable to draw the invocation key from the system's random source"};
        filled += static_cast<std::size_t>(got);
    }
    return to_hex(bytes);
}

Builder Builder::with_defaults()
{
    Builder builder;
    // Gives an application that never calls set_command_handler something to call; invoking an
    // empty std::function would throw.
    builder.m_command_handler = [](const Invocation&, Responder&) { return false; };
    return builder;
}

void Builder::register_section(MakeSection make) { m_sections.push_back(std::move(make)); }

void Builder::set_command_handler(CommandHandler handler) { m_command_handler = std::move(handler); }

Result<std::unique_ptr<App>> Builder::build(Context context, std::unique_ptr<Backend> backend, std::string invoke_key)
{
    // Taken before `backend` is moved into the App below. Moving the unique_ptr leaves the object
    // where it is, so the reference stays good for the sections and the wiring.
    Backend& windows = *backend;
    // A section is named only once it is made, so a later one replaces an earlier one here.
    std::vector<SectionPtr> application;
    for (const MakeSection& make : m_sections) {
        SectionPtr section = make(windows);
        // The replaced section's place is not kept: registering A, B and then another A leaves B,
        // A.
        std::erase_if(application, [&](const SectionPtr& s) { return s->name() == section->name(); });
        application.push_back(std::move(section));
    }
    // The App has to exist before wire() runs, because the wiring refers to the App's own
    // m_context and not to the parameter, which is moved from here. The key is copied, since
    // wire() needs it too.
    std::unique_ptr<App> app(new App(std::move(context), std::move(backend), invoke_key));
    // This moves the command handler out of the builder, so a builder is good for one build.
    HULL_TRY(wiring,
             wire(app->m_context,
                  windows,
                  std::move(invoke_key),
                  ApplicationParts{std::move(application), std::move(m_command_handler)}));
    app->m_wiring = std::move(wiring);
    return app;
}

// m_wiring starts out null; build() fills it before it hands the App out, so the other methods use
// it without a check.
App::App(Context context, std::unique_ptr<Backend> backend, std::string invoke_key)
    : m_context(std::move(context))
    , m_invoke_key(std::move(invoke_key))
    , m_origin(page_origin)
    , m_backend(std::move(backend))
{
}

Status App::run(const RunEventCallback& on_event)
{
    Status setup = Ok{};
    // Holding `setup` and `on_event` by reference works because the backend's run() returns only
    // once the loop has ended.
    m_backend->run([this, &on_event, &setup] {
        on_event(RunEvent::ready);
        setup = create_windows_at_start();
        if (!setup)
            m_backend->quit();
    });
    // A failed setup ends the program at once: the exit events belong to a run that got going.
    if (!setup)
        return Error{"Failed to setup app: " + setup.error()};
    on_event(RunEvent::exit_requested);
    on_event(RunEvent::exit);
    return Ok{};
}

Status App::create_windows_at_start()
{
    for (const WindowConfig& window : m_context.config.windows) {
        if (!window.create_at_start)
            continue;
        if (auto status = create_window(window); !status)
            return status;
    }
    return Ok{};
}

void App::receive(std::string_view message, const Caller& caller, Responder::Sink reply, ByteItems bytes)
{
    m_wiring->bridge().receive(message, caller, std::move(reply), std::move(bytes));
}

std::vector<std::string> App::document_scripts(const WindowConfig& window) const
{
    // Which scripts this page gets: the core ones, those its sections ask for, and the global script
    // interface's when it is switched on. They go in the one registration order of the script list.
    std::vector<std::string_view> asked_for = m_wiring->sections().document_scripts();
    if (m_context.config.global_script_interface)
        asked_for.insert(asked_for.end(), m_context.global_scripts.begin(), m_context.global_scripts.end());

    const ScriptValues values{m_invoke_key, window.label, window.label, m_origin};
    std::vector<std::string> list;
    // Walking the full list, not `asked_for`, means that a script two sections ask for is added
    // once. The match is on the source text, so a text that is not in the list adds nothing.
    for (const scripts::Script& script : scripts::in_order) {
        if (script.inclusion == scripts::Inclusion::core ||
            std::ranges::find(asked_for, script.source) != asked_for.end())
            list.push_back(render_script(script.source, values));
    }
    return list;
}

std::vector<std::string> App::shell_world_scripts(const WindowConfig& window) const
{
    const ScriptValues values{m_invoke_key, window.label, window.label, m_origin};
    std::vector<std::string> list;
    for (const scripts::Script& script : scripts::in_order) {
        if (script.inclusion == scripts::Inclusion::shell_world)
            list.push_back(render_script(script.source, values));
    }
    return list;
}

Status App::create_window(const WindowConfig& window)
{
    WebviewSetup setup;
    setup.scheme = page_scheme;
    setup.origin = m_origin;
    // The configured page "index.html" opens as the bare origin; the empty path resolves to it.
    setup.start_url = m_origin + "/";
    if (window.url != "index.html" && !window.url.empty())
        setup.start_url += std::string(window.url);
    const FolderEnvironment environment = FolderEnvironment::from_process();
    setup.data_dir = app_folder(FolderKind::app_data, m_context.config.identifier, environment);
    setup.cache_dir = app_folder(FolderKind::app_cache, m_context.config.identifier, environment);
    setup.document_scripts = document_scripts(window);
    setup.shell_world_scripts = shell_world_scripts(window);
    // The callbacks below keep `this`, so the App must stay at one address for as long as its
    // windows live; it is held by unique_ptr and cannot be copied.
    setup.serve = [this](std::string_view address) { return serve_request(m_context.assets, m_origin, address); };
    setup.on_message = [this](std::string_view message, ByteItems bytes, const Caller& caller, Responder::Sink reply) {
        receive(message, caller, std::move(reply), std::move(bytes));
    };
    setup.on_web_process_ended = reload_after_crash(*m_backend, std::string(window.label));
    // With the setting off, on_drag stays empty.
    if (window.drag_drop) {
        setup.on_drag =
            [this, target = EventTarget{EventTarget::Kind::label, std::string(window.label)}](const DragEvent& event) {
                m_wiring->events().deliver(drag_event_name(event.phase), target, drag_event_payload(event));
            };
    }
    setup.on_dropped = [this](const Caller& caller, std::string_view reason) {
        m_wiring->bridge().report_drop(caller, reason);
    };
    // The callback owns a copy of the label, so it does not depend on `window` when it runs later.
    setup.on_page_left = [this, label = std::string(window.label)] { m_wiring->page_left(label); };
    setup.switches = webview_switches(m_context.config, window);
    setup.icon = m_context.default_icon;
    setup.menu_bar = m_wiring->menus().menu_bar_for_new_window(window.label);
    return m_backend->create_window(window, std::move(setup));
}

} // namespace hull
