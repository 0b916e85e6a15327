#pragma once

// The native end of the command transport: parses what page script posted, applies the call gate
// (invocation key, then permission table) and hands the call to its receiver.

#include "hull/bridge/acl.hpp"
#include "hull/bridge/drop_reports.hpp"
#include "hull/bridge/invoke.hpp"
#include "hull/bridge/message.hpp"

#include <string>
#include <string_view>

namespace hull {

// The internal channel section. The gate lets its fetch through without a permission entry.
inline constexpr std::string_view channel_section = "__hull_channel__";
inline constexpr std::string_view channel_fetch_command = "plugin:__hull_channel__|fetch";

struct Receivers {
    // "plugin:<section>|<command>" calls, after the permission check let them through.
    std::function<bool(const CommandName&, const Invocation&, Responder&)> plugin;
    // Bare names ("greet").
    CommandHandler application;
};

class Bridge {
public:
    // The lines about dropped messages go to `write_drops`; by default to standard error.
    Bridge(const PermissionTable& table, std::string invoke_key, Receivers receivers,
           DropReports::Writer write_drops = {});

    // `message` is the raw text the transport script posted, `bytes` the byte items posted with it.
    // `reply` is called at most once: never for a call dropped for a wrong key or a message too broken
    // to name a call.
    void receive(std::string_view message, const Caller& caller, Responder::Sink reply, ByteItems bytes = {});

    // A message from `caller` was dropped before it reached the gate (the backend found it not of the
    // transport's form or size): written with the gate's own drops, within their bound.
    void report_drop(const Caller& caller, std::string_view reason);

    // The page shown in the web view `webview` went; its count of drops is written.
    void page_left(std::string_view webview);

private:
    // What the gate does with a call whose key was right: the access and grant checks, then the
    // receiver.
    void dispatch(Invocation& call, Responder& responder);

    const PermissionTable& m_table;
    std::string m_invoke_key;
    Receivers m_receivers;
    DropReports m_drops;
};

} // namespace hull
