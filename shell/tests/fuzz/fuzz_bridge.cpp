// Posted messages through the whole native end: reading, the call gate with vorn's table, greet, the
// opener and the channel section. Checks that nothing crashes, that a call is answered at most once,
// that exactly the calls with this run's key and both callback identifiers are answered, and that every
// answer encodes as valid JSON text.

#include "hull/base/text.hpp"
#include "hull/bridge/call_gate.hpp"
#include "hull/bridge/message.hpp"
#include "hull/sections/channel.hpp"
#include "hull/sections/opener.hpp"
#include "vorn/greet.hpp"
#include "vorn/permissions.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view key = "k";

struct Shell {
    hull::PermissionTable table = vorn::permission_table();
    hull::ChannelService channel;
    hull::ServicePtr opener = hull::make_opener_service(
        {.intercept_links = true}, {[](std::string_view) { return hull::Status(hull::Ok{}); },
                                    [](const std::vector<std::string>&) { return hull::Status(hull::Ok{}); }});
    hull::Bridge bridge{table,
                        std::string(key),
                        hull::Receivers{[this](const hull::CommandName& name, const hull::Invocation& call,
                                               hull::Responder& responder) {
                                            if (name.section == "opener")
                                                return opener->handle(name.name, call, responder);
                                            if (name.section == "__hull_channel__")
                                                return channel.handle(name.name, call, responder);
                                            return false;
                                        },
                                        &vorn::handle_command}};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Shell shell;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto parsed = hull::parse_message(text);
    const bool answerable = parsed && parsed.value().key == key && parsed.value().callback && parsed.value().error;

    int answers = 0;
    std::string encoded;
    shell.bridge.receive(text, {"main", "main", "hull://localhost/"}, [&](hull::Answer answer) {
        ++answers;
        encoded = hull::encode_answer(answer);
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
    return 0;
}
