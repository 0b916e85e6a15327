#include "hull/sections/app.hpp"

#include "hull/base/names.hpp"
#include "hull/bridge/args.hpp"

namespace hull {

bool AppService::handle(std::string_view command, const Invocation& call, Responder& responder)
{
    // Application events (an exit requested, a window's back button) would reach a page only while it
    // still runs; this shell reports none to pages, so a listener for one could never be called.
    // Saying so beats keeping a registration that nothing will ever use.
    if (command == "register_listener" || command == "remove_listener") {
        if (auto event = string_arg(call, "event"); !event)
            responder.reject(event.error());
        else if (command == "register_listener")
            responder.reject("the app section emits no events to pages, so a listener for `" + event.value() +
                             "` would never run; plugin:event|listen serves the page's own events");
        else
            responder.reject("there is no app listener for `" + event.value() +
                             "` to remove: the app section emits no events to pages");
        return true;
    }
    if (command == "name")
        responder.resolve(m_name);
    else if (command == "version")
        responder.resolve(m_version);
    else if (command == "identifier")
        responder.resolve(m_identifier);
    else if (command == "hull_version")
        responder.resolve(std::string(shell_version));
    else if (command == "bundle_type")
        responder.resolve(std::string(bundle_type));
    else
        return false;
    return true;
}

} // namespace hull
