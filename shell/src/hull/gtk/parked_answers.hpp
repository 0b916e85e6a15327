#pragma once

// The parked byte items of answers (bridge/parked_bytes.hpp) in the event loop: items nobody took
// are swept out while any are waiting, and no timer runs while none are.

#include "hull/bridge/parked_bytes.hpp"

#include <glib.h>

namespace hull::gtk {

class ParkedAnswers {
public:
    ParkedAnswers();
    ParkedAnswers(const ParkedAnswers&) = delete;
    ParkedAnswers& operator=(const ParkedAnswers&) = delete;
    ~ParkedAnswers();

    // See ParkedBytes; `webview` is the label of the web view the answer goes to.
    [[nodiscard]] Result<std::string> park(std::string_view webview, SharedBytes bytes,
                                           std::optional<std::uint64_t> page = std::nullopt);
    [[nodiscard]] std::uint64_t page_of(std::string_view webview) const { return m_items.page_of(webview); }
    [[nodiscard]] SharedBytes take(std::string_view webview, std::string_view token);
    void drop(std::string_view webview);

private:
    gboolean sweep();

    ParkedBytes m_items;
    guint m_sweep_source = 0;
};

} // namespace hull::gtk
