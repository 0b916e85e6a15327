#include "hull/sections/channel.hpp"

namespace hull {

bool ChannelService::handle(std::string_view command, const Invocation& call, Responder& responder)
{
    if (command != "fetch")
        return false;
    std::string id = "(none)";
    if (const Json* args = std::get_if<Json>(&call.args); args && args->is_object()) {
        if (auto it = args->find("channelId"); it != args->end())
            id = it->dump();
    }
    responder.reject("channel " + id + " not found");
    return true;
}

} // namespace hull
