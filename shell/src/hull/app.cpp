#include "hull/app.hpp"

#include "hull/base/fatal.hpp"
#include "hull/js/scripts.hpp"
#include "hull/sections/path.hpp"

#include <algorithm>
#include <array>
#include <sys/random.h>

namespace hull {
namespace {

// The application's data or cache folder, the same that "plugin:path|resolve_directory" names, or
// nothing (the engine's default) when no home folder is known.
std::string app_folder(BaseDirectory kind, std::string_view identifier, const PathEnvironment& environment)
{
    auto folder = base_directory(kind, identifier, environment);
    return folder ? folder.value() : std::string();
}

} // namespace

std::string make_invoke_key()
{
    std::array<unsigned char, 32> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0)
            fatal("unable to draw the invocation key from the system's random source");
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        key.push_back(hex[b >> 4]);
        key.push_back(hex[b & 15]);
    }
    return key;
}

Builder Builder::with_defaults()
{
    Builder builder;
    builder.m_command_handler = [](const Invocation&, Responder&) { return false; };
    return builder;
}

void Builder::register_section(SectionPtr section)
{
    std::erase_if(m_sections, [&](const SectionPtr& s) { return s->name() == section->name(); });
    m_sections.push_back(std::move(section));
}

void Builder::set_command_handler(CommandHandler handler) { m_command_handler = std::move(handler); }

Result<std::unique_ptr<App>> Builder::build(Context context)
{
    auto backend = create_backend(context.config.product_name);
    if (!backend)
        return Error{backend.error()};

    Backend& windows = *backend.value();
    Sections sections(with_shell_sections(std::move(m_sections), context.config, context.package, windows));
    HULL_CHECK(sections.start(windows, context.config.service_settings));
    return std::unique_ptr<App>(
        new App(std::move(context), std::move(backend.value()), std::move(sections), std::move(m_command_handler)));
}

App::App(Context context, std::unique_ptr<Backend> backend, Sections sections, CommandHandler handler)
    : m_context(std::move(context))
    , m_backend(std::move(backend))
    , m_sections(std::move(sections))
    , m_command_handler(std::move(handler))
    , m_invoke_key(make_invoke_key())
    , m_origin(std::string(page_scheme) + "://" + std::string(page_host))
{
    m_bridge = std::make_unique<Bridge>(
        m_context.permissions,
        m_invoke_key,
        Receivers{
            [this](const CommandName& name, const Invocation& call, Responder& responder) {
                return m_sections.route(name, call, responder);
            },
            [this](const Invocation& call, Responder& responder) { return m_command_handler(call, responder); },
        });
}

App::~App() = default;

void App::run(const RunEventCallback& on_event)
{
    m_backend->run([this, &on_event] {
        on_event(RunEvent::ready);
        for (const WindowConfig& window : m_context.config.windows) {
            if (!window.create_at_start)
                continue;
            if (auto status = create_window(window); !status)
                fatal("Failed to setup app: " + status.error());
        }
    });
    on_event(RunEvent::exit_requested);
    on_event(RunEvent::exit);
}

void App::receive(std::string_view message, const Caller& caller, Responder::Sink reply)
{
    m_bridge->receive(message, caller, std::move(reply));
}

std::vector<std::string> App::document_scripts(const WindowConfig& window) const
{
    const ScriptValues values{m_invoke_key, window.label, window.label, m_origin};
    std::vector<std::string> list;
    for (std::string_view source : {scripts::bridge, scripts::transport, scripts::identity, scripts::core})
        list.push_back(render_script(source, values));
    for (std::string_view source : m_sections.document_scripts())
        list.push_back(render_script(source, values));
    if (m_context.config.global_script_interface) {
        for (std::string_view source : m_context.global_scripts)
            list.push_back(render_script(source, values));
    }
    return list;
}

Status App::create_window(const WindowConfig& window)
{
    WebviewSetup setup;
    setup.origin = m_origin;
    // The configured page "index.html" opens as the bare origin; the empty path resolves to it.
    setup.start_url = m_origin + "/";
    if (window.url != "index.html" && !window.url.empty())
        setup.start_url += std::string(window.url);
    const PathEnvironment environment = PathEnvironment::from_process();
    setup.data_dir = app_folder(BaseDirectory::app_data, m_context.config.identifier, environment);
    setup.cache_dir = app_folder(BaseDirectory::app_cache, m_context.config.identifier, environment);
    setup.document_scripts = document_scripts(window);
    setup.serve = [this](std::string_view address) { return serve_request(m_context.assets, m_origin, address); };
    setup.on_message = [this](std::string_view message, const Caller& caller, Responder::Sink reply) {
        receive(message, caller, std::move(reply));
    };
    setup.icon = m_context.default_icon;
    return m_backend->create_window(window, std::move(setup));
}

} // namespace hull
