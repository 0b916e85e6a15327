#pragma once

// The shell's sections as one router: the ordered list of sections, which "plugin:<section>|<command>"
// calls reach, which scripts they add to every page and which settings they start with.

#include "hull/backend.hpp"
#include "hull/base/result.hpp"
#include "hull/bridge/invoke.hpp"
#include "hull/config.hpp"
#include "hull/sections/section.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace hull {

class EventSection;
class MenuSection;

// Every section in routing order, and the shell's sections the core calls into itself by type: a drag
// step is delivered through the event section, a chosen menu item and a new window's menu bar go
// through the menu section. The references stay good while the sections live, wherever the list moves.
struct SectionList {
    std::vector<SectionPtr> all;
    EventSection& events;
    MenuSection& menus;
};

class Sections {
public:
    // `sections` in their order: the first of a name answers its commands, and the document scripts
    // follow the same order.
    explicit Sections(std::vector<SectionPtr> sections);
    explicit Sections(SectionList list)
        : Sections(std::move(list.all))
    {
    }

    // Initialises each section with its entry of `settings` (an object keyed by section name), and
    // keeps `backend` to drop the queued work of a page that goes. Stops at the first section that
    // fails.
    [[nodiscard]] Status start(Backend& backend, const Json& settings);

    // Runs "plugin:<section>|<command>" and settles `responder`. Returns false, leaving the responder
    // untouched, when no section has that command.
    [[nodiscard]] bool route(const CommandName& name, const Invocation& call, Responder& responder);

    // Tells every section that the page of the web view `webview` has gone away, and drops the work
    // its calls queued that has not started.
    void release_webview(std::string_view webview);

    // Every section's document scripts, section by section.
    [[nodiscard]] std::vector<std::string_view> document_scripts() const;

private:
    std::vector<SectionPtr> m_sections;
    Backend* m_backend = nullptr; // set by start
    // Tells the answers that come later whether their page is still there.
    std::shared_ptr<PageWatch> m_pages = std::make_shared<PageWatch>();
};

// The application's sections followed by the shell's own, in the shell's fixed order.
[[nodiscard]] SectionList with_shell_sections(std::vector<SectionPtr> application, const Config& config,
                                              const PackageInfo& package, Backend& backend);

// Runs the row of `section` named `command` and settles `responder` with its result, now or, for a
// row that answers later, once its work is done and while the caller's page (as `pages` tells) is
// still there. A row that answers later counts against the caller's page in `pages` while it waits,
// and is refused at once past its limit. Returns false, leaving the responder untouched, when the
// section has no such row.
[[nodiscard]] bool run_command(Section& section, std::string_view command, const Invocation& call, Responder& responder,
                               std::shared_ptr<PageWatch> pages = nullptr);

} // namespace hull
