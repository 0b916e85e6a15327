#pragma once

// The "opener" section: opens web, mail and telephone addresses with the desktop's default handler and
// shows files in the file manager. Which addresses it may open is the permission table's business: the
// call gate hands it the scope values of its section with every call. Both commands answer later,
// once the desktop has answered: a slow file manager never holds the window.

#include "hull/sections/section.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

// What the opener does on the desktop: through the backend as the application runs (see
// opener_actions), through stand-ins in tests. Each action reports how it went to its `done`, later or
// at once; the opener's calls answer when it does.
struct OpenerActions {
    std::function<void(std::string_view url, Backend::Done done)> open_url;
    // `webview` is the web view whose page asked: work that waits on its behalf goes with its page.
    std::function<void(std::string_view webview, const std::vector<std::string>& paths, Backend::Done done)> reveal;
};

struct OpenerOptions {
    // Every page gets a script that sends clicks on outward links (target "_blank", or Ctrl or Shift
    // held) with a web, mail or telephone address to "open_url" instead of letting the web view
    // follow them.
    bool intercept_links = false;
};

class OpenerSection final : public Section {
public:
    explicit OpenerSection(OpenerOptions options, OpenerActions actions = {});

    // The opener has no settings of its own; it accepts none (null) or an object.
    [[nodiscard]] Status init(const Json& settings) override;

private:
    void open_url(const Invocation& call, Later answer);
    void reveal_item_in_dir(const Invocation& call, Later answer);

    OpenerActions m_actions;
};

// The desktop's default handler and file manager, reached through `backend`, which outlives them.
[[nodiscard]] OpenerActions opener_actions(Backend& backend);

[[nodiscard]] SectionPtr make_opener_section(OpenerOptions options, OpenerActions actions = {});

// The opener's address check: refused when a deny entry matches, allowed when an allow entry does.
// An entry is an object whose "url" glob matches the whole address; since no entry names a program to
// open with, a call that asks for one (`with`) matches none.
[[nodiscard]] bool opener_may_open(const ScopeLists& scopes, std::string_view url, bool with_program);

} // namespace hull
