#include "hull/bridge/call_gate.hpp"

#include "hull/bridge/message.hpp"

#include <exception>
#include <new>
#include <utility>

namespace hull {
namespace {

// Compares in time that depends only on the lengths, so the key cannot be found out byte by byte.
bool same_key(std::string_view expected, std::string_view given)
{
    if (expected.empty() || expected.size() != given.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return difference == 0;
}

std::string not_allowed(std::string_view command) { return "Command " + std::string(command) + " not allowed by ACL"; }

std::string not_found(std::string_view command) { return "Command " + std::string(command) + " not found"; }

} // namespace

Bridge::Bridge(const PermissionTable& table, std::string invoke_key, Receivers receivers,
               DropReports::Writer write_drops)
    : m_table(table)
    , m_invoke_key(std::move(invoke_key))
    , m_receivers(std::move(receivers))
    , m_drops(std::move(write_drops))
{
}

void Bridge::report_drop(const Caller& caller, std::string_view reason) { m_drops.dropped(caller, reason); }

void Bridge::page_left(std::string_view webview) { m_drops.page_left(webview); }

void Bridge::receive(std::string_view message, const Caller& caller, Responder::Sink reply, ByteItems bytes)
{
    // This runs inside a toolkit callback: nothing may leave it as an exception. A failure after the
    // key check still answers the call, one before it drops the message.
    std::optional<Responder> responder;
    std::string command;
    try {
        // The key is compared as soon as the envelope is read, before the call is parsed.
        auto parsed = parse_message(
            message, std::move(bytes), [this](std::string_view given) { return same_key(m_invoke_key, given); });
        if (!parsed) {
            report_drop(caller, "the message is " + parsed.error());
            return;
        }
        PostedMessage& posted = parsed.value();

        // The key check: only the shell's own scripts know this run's key.
        if (!posted.key || !same_key(m_invoke_key, *posted.key)) {
            report_drop(caller, "the invocation key is missing or wrong");
            return;
        }
        if (!posted.callback || !posted.error) {
            report_drop(caller, "the message has no callback identifiers");
            return;
        }
        responder.emplace(std::move(reply));
        if (!posted.call) {
            responder->reject(posted.call.error());
            return;
        }
        command = std::move(posted.call.value().command);
        Invocation call{command, std::move(posted.call.value().payload), caller};
        dispatch(call, *responder);
    } catch (const std::exception& failure) {
        // Before the key check only running out of memory can throw; the text of other exceptions
        // stays out of the diagnostic, which must never echo the message.
        if (responder)
            responder->reject("Command " + command + " failed: " + failure.what());
        else
            report_drop(caller,
                        dynamic_cast<const std::bad_alloc*>(&failure) ? "reading it ran out of memory"
                                                                      : "reading it failed");
    } catch (...) {
        if (responder)
            responder->reject("Command " + command + " failed");
        else
            report_drop(caller, "reading it failed");
    }
}

void Bridge::dispatch(Invocation& call, Responder& responder)
{
    const std::string_view command = call.command;
    // The access check: the permission entries that match this command and its caller.
    const Caller& caller = call.caller;
    const auto entries = resolve_access(m_table, command, caller.window, caller.webview, origin_of(caller.url));

    bool handled = false;
    if (const auto name = split_plugin_command(command)) {
        // The grant check: section and plugin commands run only with a grant. The internal channel fetch
        // carries no permission of its own and is let through for every page.
        if (!entries && command != channel_fetch_command)
            return responder.reject(not_allowed(command));
        if (entries)
            call.scopes = scopes_for(m_table, name->section, *entries);
        handled = m_receivers.plugin && m_receivers.plugin(*name, call, responder);
    } else {
        // The application's grant check: once it has permissions of its own, its commands run only
        // with a grant; without them, the table is not asked about its commands.
        if (m_table.has_app_permissions && !entries)
            return responder.reject(not_allowed(command));
        handled = m_receivers.application && m_receivers.application(call, responder);
    }
    // The command itself: one that no receiver knows is answered as not found.
    if (!handled)
        responder.reject(not_found(command));
}

} // namespace hull
