#pragma once

// The parked byte items of answers (bridge/parked_bytes.hpp) in the event loop: items nobody took
// are swept out while any are waiting, and no timer runs while none are.

#include "hull/bridge/parked_bytes.hpp"

#include <glib.h>
#include <map>
#include <memory>
#include <string>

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

    // A call's bytes of `size` about to be read off the main thread for `webview`: counted, until the
    // handle goes, against the page's parked bytes and as one of the few reads a page may have waiting,
    // so a web process that sends file after file queues no more than that. Refused past either.
    [[nodiscard]] Result<std::shared_ptr<void>> start_read(std::string_view webview, std::uint64_t size);

private:
    gboolean sweep();

    ParkedBytes m_items;
    struct Reading {
        std::size_t files = 0;
        std::uint64_t bytes = 0;
    };
    std::map<std::string, Reading, std::less<>> m_reading; // by web view
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    guint m_sweep_source = 0;
};

} // namespace hull::gtk
