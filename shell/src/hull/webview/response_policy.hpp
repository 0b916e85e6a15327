#pragma once

// What a web view may do with the response to a navigation. No command of the shell writes files, so
// nothing a page does may write one either: the engine would otherwise save every response it cannot
// show, and every response marked as an attachment, into the user's download folder. A response is
// shown when the engine can show it and is refused otherwise; the load then ends without committing,
// and the page that asked for it stays as it was. Downloads of any other kind (a link with a
// `download` attribute, a blob or data address saved by script) are refused by the backend as they
// start, before a byte is written.

namespace hull {

struct ResponseFacts {
    bool engine_can_show = false; // the engine has a viewer for the response's type
    bool attachment = false;      // the server asked for the response to be saved (Content-Disposition)
};

enum class ResponseVerdict { show, refuse };

[[nodiscard]] ResponseVerdict decide_response(const ResponseFacts& facts);

} // namespace hull
