#pragma once

// The shell's parts joined the one way they run together: the application's sections and the shell's
// own on one backend, the call gate in front of them, and the menu items the user chooses going to the
// menu section. The application runs on this wiring, and so does the fuzzer that sends sequences of
// commands, so what that fuzzer checks is how the application is put together.

#include "hull/backend.hpp"
#include "hull/base/result.hpp"
#include "hull/bridge/call_gate.hpp"
#include "hull/context.hpp"
#include "hull/sections/sections.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

// What the application adds to the shell's own parts.
struct ApplicationParts {
    // Its sections, made on the backend; they route before the shell's own.
    std::vector<SectionPtr> sections;
    // Its bare commands ("greet"); null when it has none.
    CommandHandler command_handler;
};

class Wiring;

// Joins the parts on `backend`: the application's sections followed by the shell's own, each
// initialised with its entry of the configuration's section settings, behind the call gate with the
// context's permission table and `invoke_key`; then the menu items chosen on the backend go to the
// menu section. The gate's lines about dropped messages go to
// `write_drops` (by default to standard error). `context` and `backend` must outlive the wiring.
// Fails when a section does not initialise.
[[nodiscard]] Result<std::unique_ptr<Wiring>> wire(const Context& context, Backend& backend, std::string invoke_key,
                                                   ApplicationParts application, DropReports::Writer write_drops = {});

class Wiring {
public:
    // The gate routes to the sections it was made with, and the backend reports chosen menu items to
    // the menu section, so the wiring stays where it was made.
    Wiring(const Wiring&) = delete;
    Wiring& operator=(const Wiring&) = delete;

    // Where the backend's posted messages go: the call gate.
    [[nodiscard]] Bridge& bridge() { return m_bridge; }
    // The router behind the gate, which the fuzzer also calls past the gate.
    [[nodiscard]] Sections& sections() { return m_sections; }
    // The shell's sections the core calls into itself: drag steps are delivered as events, a new
    // window takes its menu bar from the menu section.
    [[nodiscard]] EventSection& events() { return m_events; }
    [[nodiscard]] MenuSection& menus() { return m_menus; }

    // The page of the web view `webview` went (a reload, a navigation, its window closing): the
    // sections drop what they kept for it and the gate writes its count of dropped messages.
    void page_left(std::string_view webview);

private:
    friend Result<std::unique_ptr<Wiring>> wire(const Context& context, Backend& backend, std::string invoke_key,
                                                ApplicationParts application, DropReports::Writer write_drops);
    Wiring(SectionList sections, const PermissionTable& table, std::string invoke_key, CommandHandler command_handler,
           DropReports::Writer write_drops);

    EventSection& m_events;
    MenuSection& m_menus;
    Sections m_sections;
    Bridge m_bridge;
};

} // namespace hull
