/*
 * Answers five queries about the application and the shell, each resolved at once.
 */
#include "hull/app_service.hpp"

#include "hull/app.hpp"

namespace hull {

bool AppService::handle(std::string_view command, const Invocation&, Responder& responder)
{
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
    // True means the responder has been resolved; an unknown command has already returned false
    // and left it untouched.
    return true;
}

} // namespace hull
