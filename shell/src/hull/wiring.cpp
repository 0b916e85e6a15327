/*
 * Assembles the sections, the bridge and the menu listener into one object and starts the
 * sections. Commands reach the bridge, which is given two receivers: a route into the sections and
 * the application's own handler. The listener is registered last, after a successful start.
 */
#include "hull/wiring.hpp"

#include "hull/sections/event.hpp"
#include "hull/sections/menu.hpp"

namespace hull {

Result<std::unique_ptr<Wiring>> wire(const Context& context, Backend& backend, std::string invoke_key,
                                     ApplicationParts application, DropReports::Writer write_drops)
{
    // Uses `new` because the constructor is private: `make_unique` is not a friend and could not
    // call it.
    std::unique_ptr<Wiring> wiring(
        new Wiring(with_shell_sections(std::move(application.sections), context.config, context.package, backend),
                   context.permissions,
                   std::move(invoke_key),
                   std::move(application.command_handler),
                   std::move(write_drops)));
    HULL_CHECK(wiring->m_sections.start(backend, context.config.service_settings));
    // Only a started wiring hears of chosen menu items: on a failed start the wiring goes before the
    // backend, which must then have no listener that reaches it.
    backend.on_menu_item_chosen(
        [menus = &wiring->m_menus](std::string_view window, const std::shared_ptr<MenuNode>& item) {
            // Points at the menu section itself, not at the local `wiring`, so it stays valid when
            // the pointer is returned.
            menus->chosen(window, item);
        });
    return wiring;
}

// Members are initialised in the order the class declares them. `m_events` and `m_menus` must come
// before `m_sections`, because they read the list that it then moves from. `m_bridge` comes last
// and is destroyed first, so its route into `m_sections` never outlives them.
Wiring::Wiring(SectionList sections, const PermissionTable& table, std::string invoke_key,
               CommandHandler command_handler, DropReports::Writer write_drops)
    : m_events(sections.events)
    , m_menus(sections.menus)
    , m_sections(std::move(sections))
    , m_bridge(table, std::move(invoke_key),
               Receivers{
                   [this](const CommandName& name, const Invocation& call, Responder& responder) {
                       return m_sections.route(name, call, responder);
                   },
                   std::move(command_handler),
               },
               std::move(write_drops))
{
}

void Wiring::page_left(std::string_view webview)
{
    m_sections.release_webview(webview);
    m_bridge.page_left(webview);
}

} // namespace hull
