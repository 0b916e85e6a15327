/*
 * Answers every fetch with an error that names the channel asked for.
 */
#include "hull/sections/channel.hpp"

#include "hull/bridge/args.hpp"

namespace hull {
namespace {

Result<Json> fetch(const Invocation& call)
{
    const Json* id = optional_arg(call, "channelId");
    // The id is written as JSON, so a string id appears in quotes.
    return Error{"channel " + (id ? id->dump() : std::string("(none)")) + " not found"};
}

} // namespace

ChannelSection::ChannelSection()
    : Section(channel_section, {{"fetch", fetch}})
{
}

} // namespace hull
