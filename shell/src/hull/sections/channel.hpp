#pragma once

// The internal channel section. Channels carry data that a command streams back to page script;
// nothing in this application opens one, so every fetch names a channel that does not exist. The
// gate lets "plugin:__hull_channel__|fetch" through without a permission entry.

#include "hull/bridge/call_gate.hpp"
#include "hull/sections/section.hpp"

namespace hull {

class ChannelSection final : public Section {
public:
    ChannelSection();
};

} // namespace hull
