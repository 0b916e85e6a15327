#pragma once

// What the shell needs from a windowing backend. The GTK/WebKitGTK backend in gtk/ is the only one;
// nothing outside that folder includes a toolkit header. Start-up creates the backend and hands it to
// the builder (see gtk/create_backend.hpp).

#include "hull/base/result.hpp"
#include "hull/base/rgba_image.hpp"
#include "hull/base/worker_pool.hpp"
#include "hull/bridge/invoke.hpp"
#include "hull/config.hpp"
#include "hull/desktop/appearance.hpp"
#include "hull/desktop/display_scale.hpp"
#include "hull/menu/menu.hpp"
#include "hull/serve/request.hpp"
#include "hull/webview/drop_events.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hull {

// The switches of a window's web view that its configuration decides.
struct WebviewSwitches {
    bool devtools = false; // developer extras: the web inspector can be opened
    bool autoplay = false; // media may start playing without a user gesture
};

// How a window's web view is set up: where its page comes from, what runs in it before the page,
// where page script's commands go and who hears that its web process ended.
struct WebviewSetup {
    std::string scheme;    // "hull", the scheme of `origin`, whose requests `serve` answers
    std::string origin;    // "hull://localhost"
    std::string start_url; // "hull://localhost/"
    std::string data_dir;  // empty: the engine's default
    std::string cache_dir;
    std::vector<std::string> document_scripts; // in registration order
    // Scripts for the shell's own script world (names.hpp), where the message handler is and the
    // page's script cannot reach; in registration order.
    std::vector<std::string> shell_world_scripts;
    std::function<Response(std::string_view address)> serve;
    // The text of a posted message and its byte items (bridge/message.hpp).
    std::function<void(std::string_view message, ByteItems bytes, const Caller& caller, Responder::Sink reply)>
        on_message;
    // A posted message the backend dropped as it arrived, before reading it: it was not of the
    // transport's form or over its limits. `reason` never quotes the message.
    std::function<void(const Caller& caller, std::string_view reason)> on_dropped;
    // Runs when the web view's web process ended other than through the backend's own doing (a
    // crash, the system killing it); the page stays blank until someone asks for a reload.
    std::function<void()> on_web_process_ended;
    // Runs for each step of a drag over the web view when the window's `drag_drop` setting is on (see
    // webview/drop_events.hpp); the backend then takes the drag itself and the page's HTML gets none of it.
    std::function<void(const DragEvent&)> on_drag;
    // Runs when the page shown so far goes away: the next document commits in the web view (a reload,
    // a navigation) or the web view itself is destroyed. What the page made lives no longer than it;
    // a load that never commits leaves it.
    std::function<void()> on_page_left;
    WebviewSwitches switches;
    Icon icon;
    // The menu bar the window opens with, above its web view; null: none (see Backend::set_menu_bar).
    std::shared_ptr<MenuNode> menu_bar;
};

// A snapshot of a window's state, for the window section's queries. Places and sizes are in the
// toolkit's pixels, which `scale.device` turns into physical ones.
struct WindowFacts {
    std::string title;
    int x = 0, y = 0;          // outer position
    int width = 0, height = 0; // inner size
    // Where the web view's top left corner sits in the window's content: below the menu bar when the
    // window shows one.
    int webview_x = 0, webview_y = 0;
    // The web view's own size: the window's inner size less the menu bar, if any.
    int webview_width = 0, webview_height = 0;
    DisplayScale scale;
    // Whether the desktop tells a window where it is. A Wayland compositor does not: the position is
    // then (0, 0), the window's own corner, and `shown_on` names the monitor the compositor shows it on
    // (an index into Backend::monitors(), -1 while it has named none).
    bool placed = true;
    int shown_on = -1;
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool focused = false;
    bool decorated = false;
    bool resizable = false;
    bool visible = false;
    bool maximizable = true; // as configured
    bool minimizable = true; // as configured
    bool closable = true;    // as configured
    bool always_on_top = false;
    bool devtools = false; // the web view's developer extras (its web inspector) are switched on
};

// A point and a rectangle of the desktop, in the toolkit's pixels.
struct Point {
    int x = 0, y = 0;
};
struct Rect {
    int x = 0, y = 0;
    int width = 0, height = 0;
};

// A monitor as the desktop lays it out.
struct MonitorFacts {
    std::string name; // empty when the display names none
    Rect bounds;
    Rect work_area; // the part that panels and docks leave free
    DisplayScale scale;
    bool primary = false;
};

// An item of a menu the page built was chosen on screen in the window `window`.
using MenuChoice = std::function<void(std::string_view window, const std::shared_ptr<MenuNode>& item)>;

enum class WindowAction {
    minimize,
    maximize,
    unmaximize,
    toggle_maximize,
    close,
    start_dragging,
    toggle_devtools,
};

class Backend {
public:
    virtual ~Backend() = default;

    // Creates a window with its web view and shows it.
    [[nodiscard]] virtual Status create_window(const WindowConfig& window, WebviewSetup setup) = 0;

    // Runs the event loop. `on_ready` runs once the loop is up; the call returns when the last window
    // has been destroyed (or `quit` was called).
    virtual void run(std::function<void()> on_ready) = 0;

    // Ends the event loop the way closing every window does.
    virtual void quit() = 0;

    [[nodiscard]] virtual std::optional<WindowFacts> window_facts(std::string_view label) = 0;

    // Applies `action` to the window `label`; false when there is no such window.
    virtual bool perform(std::string_view label, WindowAction action) = 0;

    // The labels of the open windows. Each window has one web view, under the same label.
    [[nodiscard]] virtual std::vector<std::string> window_labels() = 0;

    // Runs `script` in the page of the web view `label`, without waiting for it; nothing happens when
    // there is no such web view.
    virtual void evaluate_script(std::string_view label, std::string script) = 0;

    [[nodiscard]] virtual std::vector<MonitorFacts> monitors() = 0;

    // Where the pointer is on the desktop, in the toolkit's pixels; nothing when the display has no
    // pointer. Where windows are not placed (WindowFacts::placed), it is where the pointer was last seen
    // over a window, from that window's top left corner.
    [[nodiscard]] virtual std::optional<Point> cursor_position() = 0;

    // What the desktop says about light and dark right now (see desktop/appearance.hpp for the decision).
    [[nodiscard]] virtual ThemeFacts theme() = 0;

    // Loads the page of the web view `label` again; nothing happens when there is no such web view.
    virtual void reload(std::string_view label) = 0;

    // How a desktop action that answers later went: Ok or why it failed. Called once, on the main
    // thread: from the event loop once the desktop has answered, or at once when the action fails
    // before it is under way.
    using Done = std::function<void(Status)>;

    // Opens an address with the desktop's default handler. The main thread does not wait for the
    // handler to be found (which for a file address means looking at the file); it starts the handler
    // once it is known.
    virtual void open_url(std::string_view url, Done done) = 0;

    // Opens the folder at `folder_uri` (a file:// address) with the desktop's default handler of
    // folders. The program is the one chosen for folders, whatever the address names by the time it
    // looks, so a file put in the folder's place is never opened with the handler of its own type.
    virtual void open_folder(std::string_view folder_uri, Done done) = 0;

    // Asks the desktop's file manager to show the files at `file_uris` (file:// addresses) selected,
    // without waiting on the main thread for its answer; fails when no file manager takes them. See
    // desktop/reveal.hpp for what the core does then.
    virtual void show_in_file_manager(const std::vector<std::string>& file_uris, Done done) = 0;

    // Runs `job` on one of a few background threads and then the step it hands back on the main thread
    // (see base/worker_pool.hpp): for work that would hold the window, such as reading a file or decoding
    // an image. decode_image may be called from a job. `webview` is the web view whose page asked for
    // it; `failed` answers in place of the step when the job or its step throws.
    virtual void run_in_background(std::string_view webview, BackgroundJob job, JobFailed failed) = 0;
    // Drops the jobs of `webview` that have not started: its page has gone.
    virtual void drop_background(std::string_view webview) = 0;

    // Decodes an encoded image (PNG, JPEG, ICO and whatever else the platform's image library reads)
    // into straight RGBA pixels, on any thread; fails with the reason for data it cannot read and for an image larger
    // than check_image_size allows.
    [[nodiscard]] virtual Result<RgbaImage> decode_image(std::span<const std::uint8_t> encoded) = 0;

    // Menus page script built (see menu/menu.hpp). The backend shows a tree as it is; after the core
    // changes one it calls menu_changed, and whatever shows that node follows. Predefined items do
    // their job here; choosing any other item is reported to the listener of on_menu_item_chosen. The
    // backend keeps one listener, which goes with it: the application sets it once, to the menu section.
    virtual void on_menu_item_chosen(MenuChoice listener) = 0;
    // Pops `menu` up over the window `window`: with its top left corner at `at` (logical pixels of the
    // window's content) or at the pointer. Fails when there is no such window.
    [[nodiscard]] virtual Status popup_menu(std::string_view window, std::shared_ptr<MenuNode> menu,
                                            std::optional<Point> at) = 0;
    // Shows `menu` as the window's menu bar, above its web view, in place of the one it showed; null
    // shows none. Which menu bar a window shows is the core's to decide (sections/menu_bars.hpp).
    // Fails when there is no such window.
    [[nodiscard]] virtual Status set_menu_bar(std::string_view window, std::shared_ptr<MenuNode> menu) = 0;
    virtual void menu_changed(const MenuNode& node) = 0;
};

} // namespace hull
