// The GTK 3 / WebKitGTK 4.1 backend: the shared web context, the open windows by label, the event
// loop, and the desktop's facts (monitors, pointer, theme). The web context is made in
// web_context.cpp, the windows themselves are in window.cpp, the page origin's handler in scheme.cpp,
// the command transport in script_messages.cpp, the opener's desktop services in desktop.cpp, the
// light or dark preference in appearance.cpp, menus in menu.cpp and the process set-up in process.cpp.

#include "hull/gtk/gtk_backend.hpp"

#include "hull/gtk/appearance.hpp"
#include "hull/gtk/desktop.hpp"
#include "hull/gtk/gobject_ptr.hpp"
#include "hull/gtk/image_decode.hpp"
#include "hull/gtk/main_loop.hpp"
#include "hull/gtk/menu.hpp"
#include "hull/gtk/page_zoom.hpp"
#include "hull/gtk/placement.hpp"
#include "hull/gtk/process.hpp"
#include "hull/gtk/web_context.hpp"
#include "hull/gtk/window.hpp"

#include <gtk/gtk.h>
#include <map>
#include <webkit2/webkit2.h>

namespace hull::gtk {
namespace {

// Where `webview` sits in the content of its window (the window's child, which leaves out any
// decorations the toolkit draws itself), as GTK last laid it out.
void locate_webview(GtkWidget* webview, WindowFacts& facts)
{
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(gtk_widget_get_toplevel(webview)));
    if (content)
        gtk_widget_translate_coordinates(webview, content, 0, 0, &facts.webview_x, &facts.webview_y);
}

// Runs `task` on the main thread from the event loop; callable from any thread. Posted at the
// default priority, the same as input events, so a tap is not kept waiting behind a stream of them.
void post_to_main_loop(LoopTask task) { run_when_idle(std::move(task), G_PRIORITY_DEFAULT); }

class GtkBackend final : public Backend {
public:
    explicit GtkBackend(std::string_view program_name) { g_set_prgname(std::string(program_name).c_str()); }

    ~GtkBackend() override
    {
        // Background work still running or waiting ends first: nothing it would hand back may reach a
        // page that is going.
        m_workers.stop();
        m_byte_copies.stop();
        // Windows still open when the loop ended (a quit) go now, so every web view shuts down cleanly
        // and the network process writes out local storage.
        destroy_all_windows();
    }

    Status create_window(const WindowConfig& config, WebviewSetup setup) override
    {
        if (m_windows.contains(config.label))
            return Error{"a window with the label `" + std::string(config.label) + "` already exists"};
        if (!m_context)
            m_context = create_web_context(setup);
        // What a page left parked goes with it.
        setup.on_page_left = [this, label = std::string(config.label), left = std::move(setup.on_page_left)] {
            m_parked.drop(label);
            if (left)
                left();
        };

        std::shared_ptr<MenuNode> menu_bar = std::move(setup.menu_bar);
        auto native = std::make_unique<NativeWindow>(
            m_context.get(),
            config,
            std::move(setup),
            [this](NativeWindow& gone) { forget(gone); },
            m_parked,
            m_byte_copies);
        NativeWindow& window = *native;
        m_windows.emplace(window.label(), std::move(native));
        if (menu_bar)
            show_menu_bar(window, menu_bar);
        window.open();
        m_appearance.ask_portal();
        return Ok{};
    }

    void run(std::function<void()> on_ready) override
    {
        // A termination signal ends the program like the close button: every window goes, then the
        // loop.
        for (int signal_number : termination_signals)
            m_sources.on_unix_signal(signal_number, [this] {
                destroy_all_windows();
                quit();
            });
        m_sources.run_when_idle(
            [ready = std::move(on_ready)] {
                if (ready)
                    ready();
            },
            G_PRIORITY_HIGH);
        m_running = true;
        gtk_main();
        m_running = false;
    }

    void quit() override
    {
        if (m_running)
            gtk_main_quit();
    }

    std::optional<WindowFacts> window_facts(std::string_view label) override
    {
        NativeWindow* window = find(label);
        if (!window)
            return std::nullopt;
        WindowFacts facts = window->facts();
        locate_webview(window->webview_widget(), facts);
        return facts;
    }

    bool perform(std::string_view label, WindowAction action) override
    {
        NativeWindow* window = find(label);
        if (!window)
            return false;
        window->perform(action);
        return true;
    }

    std::vector<std::string> window_labels() override
    {
        std::vector<std::string> labels;
        for (const auto& [label, window] : m_windows)
            labels.push_back(label);
        return labels;
    }

    void evaluate_script(std::string_view label, std::string script) override
    {
        if (NativeWindow* window = find(label))
            window->evaluate_script(script);
    }

    void reload(std::string_view label) override
    {
        if (NativeWindow* window = find(label))
            window->reload();
    }

    std::vector<MonitorFacts> monitors() override
    {
        std::vector<MonitorFacts> list;
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return list;
        const int count = gdk_display_get_n_monitors(display);
        const double page_zoom = page_zoom_of(gdk_display_get_default_screen(display));
        for (int i = 0; i < count; ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            GdkRectangle bounds{}, work_area{};
            gdk_monitor_get_geometry(monitor, &bounds);
            gdk_monitor_get_workarea(monitor, &work_area);
            const char* model = gdk_monitor_get_model(monitor);
            list.push_back(MonitorFacts{
                .name = model ? model : "",
                .bounds = {bounds.x, bounds.y, bounds.width, bounds.height},
                .work_area = {work_area.x, work_area.y, work_area.width, work_area.height},
                .scale = {gdk_monitor_get_scale_factor(monitor), page_zoom},
                .primary = gdk_monitor_is_primary(monitor) != FALSE,
            });
        }
        return list;
    }

    std::optional<Point> cursor_position() override
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer)
            return std::nullopt;
        Point point;
        gdk_device_get_position(pointer, nullptr, &point.x, &point.y);
        if (!display_places_windows(display)) {
            // GTK counts from the corner of the surface the pointer was last over, which holds the
            // window's content a little inside (its shadow's margin): the answer counts from the
            // content's corner, where the window's own position is.
            if (NativeWindow* window = window_last_under(pointer)) {
                int content_x = 0, content_y = 0;
                gtk_window_get_position(window->gtk_window(), &content_x, &content_y);
                point.x -= content_x;
                point.y -= content_y;
            }
        }
        return point;
    }

    ThemeFacts theme() override { return m_appearance.facts(); }

    void open_url(std::string_view url, Done done) override { open_with_default_handler(url, std::move(done)); }

    void open_folder(std::string_view folder_uri, Done done) override
    {
        open_folder_with_default_handler(folder_uri, std::move(done));
    }
    void show_in_file_manager(const std::vector<std::string>& file_uris, Done done) override
    {
        show_items_in_file_manager(file_uris, std::move(done));
    }

    void run_in_background(std::string_view webview, BackgroundJob job, JobFailed failed) override
    {
        m_workers.submit(std::move(job), std::string(webview), std::move(failed));
    }
    void drop_background(std::string_view webview) override
    {
        m_workers.drop_waiting(webview);
        m_byte_copies.drop_waiting(webview);
    }

    Result<RgbaImage> decode_image(std::span<const std::uint8_t> encoded) override
    {
        return decode_image_with_pixbuf(encoded);
    }

    void on_menu_item_chosen(MenuChoice listener) override { m_menu_listener = std::move(listener); }

    Status popup_menu(std::string_view label, std::shared_ptr<MenuNode> menu, std::optional<Point> at) override
    {
        NativeWindow* window = find(label);
        if (!window)
            return no_window(label);
        return m_menus.popup(window->label(), menu, window->webview_widget(), window->accelerators(), at);
    }

    Status set_menu_bar(std::string_view label, std::shared_ptr<MenuNode> menu) override
    {
        NativeWindow* window = find(label);
        if (!window)
            return no_window(label);
        show_menu_bar(*window, menu);
        return Ok{};
    }

    void menu_changed(const MenuNode& node) override { m_menus.changed(node); }

private:
    static Error no_window(std::string_view label) { return Error{"there is no window `" + std::string(label) + "`"}; }

    void show_menu_bar(NativeWindow& window, const std::shared_ptr<MenuNode>& menu)
    {
        window.set_menu_bar(menu ? m_menus.menu_bar(window.label(), menu, window.accelerators()) : nullptr);
    }

    // A predefined item's job, done once GTK has finished with the item (quitting or closing the window
    // destroys it).
    void run_predefined(const std::string& label, const MenuNode& item)
    {
        m_sources.run_when_idle(
            [this, label, predefined = item.predefined, about = item.about] {
                do_predefined(label, predefined, about);
            },
            G_PRIORITY_DEFAULT);
    }

    void do_predefined(const std::string& label, PredefinedItem item, const AboutInfo& about)
    {
        if (item == PredefinedItem::quit) {
            destroy_all_windows();
            quit();
            return;
        }
        NativeWindow* window = find(label);
        if (!window)
            return;
        switch (item) {
        case PredefinedItem::copy:
            return window->edit(WEBKIT_EDITING_COMMAND_COPY);
        case PredefinedItem::cut:
            return window->edit(WEBKIT_EDITING_COMMAND_CUT);
        case PredefinedItem::paste:
            return window->edit(WEBKIT_EDITING_COMMAND_PASTE);
        case PredefinedItem::select_all:
            return window->edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
        case PredefinedItem::undo:
            return window->edit(WEBKIT_EDITING_COMMAND_UNDO);
        case PredefinedItem::redo:
            return window->edit(WEBKIT_EDITING_COMMAND_REDO);
        case PredefinedItem::minimize:
            return window->perform(WindowAction::minimize);
        case PredefinedItem::maximize:
            return window->perform(WindowAction::toggle_maximize);
        case PredefinedItem::close_window:
            return window->perform(WindowAction::close);
        case PredefinedItem::about:
            gtk_show_about_dialog(
                window->gtk_window(), "program-name", about.name.c_str(), "version", about.version.c_str(), nullptr);
            return;
        case PredefinedItem::separator:
        case PredefinedItem::quit:
            return;
        }
    }

    // The window the pointer is over, else the first one; null when there is none.
    NativeWindow* window_last_under(GdkDevice* pointer)
    {
        if (GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr)) {
            GdkWindow* toplevel = gdk_window_get_toplevel(under);
            for (const auto& [label, window] : m_windows) {
                if (gtk_widget_get_window(GTK_WIDGET(window->gtk_window())) == toplevel)
                    return window.get();
            }
        }
        return m_windows.empty() ? nullptr : m_windows.begin()->second.get();
    }

    NativeWindow* find(std::string_view label)
    {
        const auto it = m_windows.find(label);
        return it == m_windows.end() ? nullptr : it->second.get();
    }

    void destroy_all_windows()
    {
        while (!m_windows.empty())
            m_windows.begin()->second->destroy();
    }

    // The window has been destroyed: its object goes, and with the last window the loop ends.
    void forget(NativeWindow& window)
    {
        m_windows.erase(m_windows.find(window.label())); // `window` is gone from here on
        if (m_windows.empty())
            quit();
    }

    // Before the windows, which answer through it, so it goes after them.
    SweptParkedBytes m_parked;
    std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> m_windows;
    GObjectPtr<WebKitWebContext> m_context;
    DesktopAppearance m_appearance;
    MenuChoice m_menu_listener;
    MenuWidgets m_menus{{
        .predefined = [this](const std::string& label, const MenuNode& item) { run_predefined(label, item); },
        .chosen =
            [this](std::string_view label, const std::shared_ptr<MenuNode>& item) {
                if (m_menu_listener)
                    m_menu_listener(label, item);
            },
    }};
    bool m_running = false;
    WorkerPool m_workers{&post_to_main_loop};
    // Large byte items copied into and out of their memory files: a copy runs at memory speed and
    // never waits behind a decode that takes seconds. One at a time, so no more than one copy of the
    // largest answer is made at once.
    WorkerPool m_byte_copies{&post_to_main_loop, 1};
    OwnedSources m_sources; // declared last: gone first, before anything its tasks use
};

} // namespace

std::unique_ptr<Backend> make_gtk_backend(std::string_view program_name)
{
    return std::make_unique<GtkBackend>(program_name);
}

} // namespace hull::gtk
