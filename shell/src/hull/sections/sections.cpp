/*
 * Builds the ordered list of sections and carries each page call down to the command row that
 * answers it. route picks the section by name, then run_command picks the row and either settles
 * the responder at once or hands it to work that answers later. One PageWatch joins the two ends:
 * run_command counts waiting answers in it, and release_webview tells it when a page has left.
 */
#include "hull/sections/sections.hpp"

#include "hull/sections/app.hpp"
#include "hull/sections/channel.hpp"
#include "hull/sections/event.hpp"
#include "hull/sections/image.hpp"
#include "hull/sections/menu.hpp"
#include "hull/sections/path.hpp"
#include "hull/sections/resources.hpp"
#include "hull/sections/webview.hpp"
#include "hull/sections/window.hpp"

#include <algorithm>

namespace hull {

Sections::Sections(std::vector<SectionPtr> sections)
    : m_sections(std::move(sections))
{
}

Status Sections::start(Backend& backend, const Json& settings)
{
    // Kept before any section initialises, so release_webview can drop queued work even when start
    // returns early on a failed init.
    m_backend = &backend;
    for (const SectionPtr& section : m_sections) {
        // A section without an entry gets null, and so does every section when `settings` is not
        // an object.
        HULL_CHECK(section->init(settings.is_object() ? settings.value(std::string(section->name()), Json()) : Json()));
    }
    return Ok{};
}

bool Sections::route(const CommandName& name, const Invocation& call, Responder& responder)
{
    // A section the shell does not have (tray) answers nothing, like an unknown
    // command of one it has: the gate then says the command was not found.
    const auto section = std::find_if(
        m_sections.begin(), m_sections.end(), [&](const SectionPtr& s) { return s->name() == name.section; });
    return section != m_sections.end() && run_command(**section, name.name, call, responder, m_pages);
}

void Sections::release_webview(std::string_view webview)
{
    m_pages->page_left(webview);
    if (m_backend)
        m_backend->drop_background(webview);
    for (const SectionPtr& section : m_sections)
        section->release_webview(webview);
}

std::vector<std::string_view> Sections::document_scripts() const
{
    std::vector<std::string_view> scripts;
    for (const SectionPtr& section : m_sections) {
        // The views are passed on without copying the text, so the text must outlive the returned
        // list.
        for (std::string_view source : section->document_scripts())
            scripts.push_back(source);
    }
    return scripts;
}

SectionList with_shell_sections(std::vector<SectionPtr> application, const Config& config, const PackageInfo& package,
                                Backend& backend)
{
    std::vector<SectionPtr> sections = std::move(application);
    // The application's sections come first, so one that shares a name with a shell section takes
    // all calls to that name.
    sections.push_back(std::make_unique<PathSection>(std::string(config.identifier)));
    auto events = std::make_unique<EventSection>(backend);
    // Moving the pointer into the list leaves the section itself in place, so this reference still
    // holds for MenuSection and the returned list, while `events` is null after the move.
    EventSection& event_section = *events;
    sections.push_back(std::move(events));
    sections.push_back(std::make_unique<WindowSection>(backend));
    sections.push_back(std::make_unique<WebviewSection>(backend));
    sections.push_back(std::make_unique<AppSection>(config, package));
    // The objects page script makes (images, menus) live in one table, which the resources section closes.
    auto resources = std::make_shared<ResourceTable>();
    sections.push_back(std::make_unique<ResourcesSection>(resources));
    sections.push_back(std::make_unique<ImageSection>(resources, backend));
    auto menus = std::make_unique<MenuSection>(
        resources, backend, event_section, AboutInfo{package.name, package.version.to_string()});
    MenuSection& menu_section = *menus;
    sections.push_back(std::move(menus));
    sections.push_back(std::make_unique<ChannelSection>());
    return SectionList{std::move(sections), event_section, menu_section};
}

bool run_command(Section& section, std::string_view command, const Invocation& call, Responder& responder,
                 std::shared_ptr<PageWatch> pages)
{
    const Commands& commands = section.commands();
    const auto row =
        std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.name == command; });
    if (row == commands.end())
        return false;
    if (const auto* now = std::get_if<Handler>(&row->run)) {
        responder.settle((*now)(call));
        return true;
    }
    PageShare waiting;
    if (pages) {
        // A refusal settles the responder and still returns true: the row exists, and false would
        // report the command as not found.
        auto share = pages->take_waiting(call.caller.webview, 1, 0);
        if (!share) {
            responder.settle(Error{share.error()});
            return true;
        }
        waiting = std::move(share).value();
    }
    // `pages` is moved away here, so take_waiting has to come first. The share goes along with the
    // answer that it counts.
    std::get<AnswersLater>(row->run).start(
        call, Later(responder.hand_over(), std::move(pages), call.caller.webview, std::move(waiting)));
    return true;
}

} // namespace hull
