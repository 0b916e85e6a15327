#pragma once

// Which menu bar each window shows: the one page script gave that window, else the application's,
// else none. The core decides and keeps it; the backend only shows what it is told.

#include "hull/backend.hpp"
#include "hull/menu/menu.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace hull {

class MenuBars {
public:
    explicit MenuBars(Backend& backend);

    // Gives the window `window` a menu bar of its own; null takes it away, and the application's
    // shows again. Fails when there is no such window.
    [[nodiscard]] Status set_window_menu(std::string_view window, std::shared_ptr<MenuNode> menu);
    // Shows `menu` in every window without a menu bar of its own, now and when opened later; null
    // takes it away.
    void set_app_menu(std::shared_ptr<MenuNode> menu);
    // The menu bar a window opening now starts with. An earlier window of the same label took its
    // own menu bar with it.
    [[nodiscard]] std::shared_ptr<MenuNode> for_new_window(std::string_view window);

private:
    // The window `window` has no menu bar of its own from now on.
    void forget(std::string_view window);
    // A window that has closed keeps no menu bar (and the tree it showed is released).
    void forget_closed_windows();

    Backend& m_backend;
    std::shared_ptr<MenuNode> m_app_menu;
    std::map<std::string, std::shared_ptr<MenuNode>, std::less<>> m_window_menus;
};

} // namespace hull
