/*
 * Keeps a map from window labels to their own menu bars beside one shared bar, and tells the
 * backend which to show. A window without an entry gets the shared bar. No method here is told of
 * a closing, so stale entries go when a later call compares the map with the backend's open
 * windows.
 */
#include "hull/sections/menu_bars.hpp"

#include <algorithm>
#include <vector>

namespace hull {

MenuBars::MenuBars(Backend& backend)
    : m_backend(backend)
{
}

Status MenuBars::set_window_menu(std::string_view window, std::shared_ptr<MenuNode> menu)
{
    // The backend goes first, so a refused window leaves the map unchanged.
    HULL_CHECK(m_backend.set_menu_bar(window, menu ? menu : m_app_menu));
    // emplace keeps an existing entry, so the old menu must go first.
    forget(window);
    if (menu)
        m_window_menus.emplace(std::string(window), std::move(menu));
    forget_closed_windows();
    return Ok{};
}

void MenuBars::set_app_menu(std::shared_ptr<MenuNode> menu)
{
    m_app_menu = std::move(menu);
    forget_closed_windows();
    for (const std::string& window : m_backend.window_labels()) {
        // The window was listed just now, so showing a menu bar in it cannot fail.
        if (!m_window_menus.contains(window))
            (void)m_backend.set_menu_bar(window, m_app_menu);
    }
}

std::shared_ptr<MenuNode> MenuBars::for_new_window(std::string_view window)
{
    forget(window);
    return m_app_menu;
}

void MenuBars::forget(std::string_view window)
{
    if (const auto own = m_window_menus.find(window); own != m_window_menus.end())
        m_window_menus.erase(own);
}

void MenuBars::forget_closed_windows()
{
    const std::vector<std::string> open = m_backend.window_labels();
    std::erase_if(m_window_menus,
                  [&](const auto& entry) { return std::ranges::find(open, entry.first) == open.end(); });
}

} // namespace hull
