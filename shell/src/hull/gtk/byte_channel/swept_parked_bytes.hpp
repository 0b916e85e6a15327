#pragma once

// The UI process's parked byte items (bridge/parked_bytes.hpp) in the event loop: items nobody took
// are swept out while any are waiting, and no timer runs while none are.

#include "hull/bridge/parked_bytes.hpp"

#include <glib.h>

namespace hull::gtk {

class SweptParkedBytes {
public:
    SweptParkedBytes();
    SweptParkedBytes(const SweptParkedBytes&) = delete;
    SweptParkedBytes& operator=(const SweptParkedBytes&) = delete;
    ~SweptParkedBytes();

    // See ParkedBytes; `webview` is the label of the web view the items belong to.
    [[nodiscard]] Result<std::string> park(std::string_view webview, SharedBytes bytes,
                                           std::optional<std::uint64_t> page = std::nullopt);
    [[nodiscard]] Result<std::vector<ParkedBytes::Crossing>> park_large(std::string_view webview,
                                                                        std::vector<SharedBytes> items);
    [[nodiscard]] SharedBytes take(std::string_view webview, std::string_view token)
    {
        return m_items.take(webview, token);
    }
    [[nodiscard]] std::uint64_t page_of(std::string_view webview) const { return m_items.page_of(webview); }
    [[nodiscard]] Result<std::shared_ptr<void>> start_read(std::string_view webview, std::uint64_t size)
    {
        return m_items.start_read(webview, size);
    }
    void drop(std::string_view webview) { m_items.drop_owner(webview); }

private:
    void sweep_while_waiting();
    gboolean sweep();

    ParkedBytes m_items;
    guint m_sweep_source = 0;
};

} // namespace hull::gtk
