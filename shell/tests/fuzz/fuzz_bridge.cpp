// Posted messages through the whole native end: reading, the call gate with vorn's table, greet, and
// the shell's real sections behind their router on a fake desktop. Checks that nothing crashes, that a
// call is answered at most once, that exactly the calls with this run's key and both callback
// identifiers are answered, and that every answer encodes as valid JSON text.

#include "../unit/fake_backend.hpp"
#include "hull/base/text.hpp"
#include "hull/bridge/call_gate.hpp"
#include "hull/bridge/message.hpp"
#include "hull/sections/opener.hpp"
#include "hull/sections/sections.hpp"
#include "vorn/config.hpp"
#include "vorn/greet.hpp"
#include "vorn/permissions.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view key = "k";

// What every input meets unchanged.
struct Fixed {
    hull::PermissionTable table = vorn::permission_table();
    hull::Config config = vorn::configuration();
    hull::PackageInfo package = vorn::package_info();
};

// One shell for the whole run: building the sections anew for each input would cost about two thirds
// of the inputs a bounded run gets through. Event listeners registered by one input stay for the next.
struct Shell {
    explicit Shell(const Fixed& fixed)
        : sections(hull::with_shell_sections(application_sections(), fixed.config, fixed.package, backend))
        , bridge(fixed.table, std::string(key),
                 hull::Receivers{[this](const hull::CommandName& name, const hull::Invocation& call,
                                        hull::Responder& responder) { return sections.route(name, call, responder); },
                                 &vorn::handle_command})
    {
        backend.windows["main"] = {.resizable = true, .devtools = true};
        if (!sections.start(backend, fixed.config.service_settings))
            std::abort();
    }

    static std::vector<hull::SectionPtr> application_sections()
    {
        std::vector<hull::SectionPtr> list;
        list.push_back(hull::make_opener_section(
            {.intercept_links = true},
            {[](std::string_view, hull::Backend::Done done) { done(hull::Ok{}); },
             [](std::string_view, const std::vector<std::string>&, hull::Backend::Done done) { done(hull::Ok{}); }}));
        return list;
    }

    hull::testing::FakeBackend backend;
    hull::Sections sections;
    hull::Bridge bridge;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Fixed fixed;
    static Shell shell(fixed);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto parsed = hull::parse_message(text);
    const bool answerable = parsed && parsed.value().key == key && parsed.value().callback && parsed.value().error;

    int answers = 0;
    std::string encoded;
    shell.bridge.receive(text, {"main", "main", "hull://localhost/"}, [&](hull::Answer answer) {
        ++answers;
        encoded = hull::encode_answer(std::move(answer)).text;
    });
    if (answers > 1 || (answers == 1) != answerable)
        std::abort();
    if (answers == 1) {
        if (!hull::is_valid_utf8(encoded))
            std::abort();
        const auto back = hull::Json::parse(encoded, nullptr, false);
        if (back.is_discarded() || !back.is_object() || !back.contains("ok") || !back.contains("value"))
            std::abort();
    }
    // What the fake desktop recorded is of no further use; keeping it would only grow.
    shell.backend.performed.clear();
    shell.backend.scripts.clear();
    return 0;
}
