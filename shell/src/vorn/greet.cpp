#include "vorn/greet.hpp"

#include "hull/bridge/args.hpp"

#include <string_view>

namespace vorn {
namespace {

constexpr std::string_view language = "C++";

} // namespace

bool handle_command(const hull::Invocation& call, hull::Responder& responder)
{
    // Compared byte for byte: "Greet" and "greet " are other commands.
    if (call.command != "greet")
        return false;
    // The handler only reads the text, so the type it asks for is a borrowed string.
    const auto name = hull::string_arg(call, "name", "a borrowed string");
    if (!name) {
        responder.reject(name.error());
        return true;
    }
    responder.resolve("Hello, " + name.value() + "! You've been greeted from " + std::string(language) + "!");
    return true;
}

} // namespace vorn
