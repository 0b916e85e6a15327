#include "hull/webview/response_policy.hpp"

namespace hull {

ResponseVerdict decide_response(const ResponseFacts& facts)
{
    // Anything else would become a download, and a download is a file written without a command.
    return facts.engine_can_show && !facts.attachment ? ResponseVerdict::show : ResponseVerdict::refuse;
}

} // namespace hull
