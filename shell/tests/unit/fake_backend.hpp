#pragma once

// A backend whose windows, monitors and pointer are plain records: the tests set them up, and read
// back what the services did to them.

#include "hull/backend.hpp"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace hull::testing {

class FakeBackend final : public Backend {
public:
    std::map<std::string, WindowFacts, std::less<>> windows;
    std::vector<MonitorFacts> monitor_list;
    std::optional<Point> cursor;
    ThemeFacts theme_facts;

    std::vector<std::pair<std::string, WindowAction>> performed;
    std::vector<std::pair<std::string, std::string>> scripts; // web view label, script
    std::vector<std::string> reloaded;                        // web view labels
    std::vector<std::string> opened;                          // addresses
    std::vector<std::string> opened_folders;                  // folder addresses
    std::vector<std::vector<std::string>> shown_in_file_manager;
    bool has_file_manager = true;
    // What decode_image answers; a test that needs real decoding puts the GdkPixbuf decoder here.
    std::function<Result<RgbaImage>(std::span<const std::uint8_t>)> decoder = [](std::span<const std::uint8_t>) {
        return Result<RgbaImage>(Error{"the fake desktop decodes no images"});
    };

    // Every window asked for, with its web view's setup. When `failing_window` names the label, that
    // window fails with `window_failure` instead (and is recorded all the same).
    struct CreatedWindow {
        std::string label;
        WebviewSetup setup;
    };
    std::vector<CreatedWindow> created;
    std::string failing_window;
    std::string window_failure = "the window cannot be created";
    int quit_calls = 0;

    Status create_window(const WindowConfig& window, WebviewSetup setup) override
    {
        created.push_back({std::string(window.label), std::move(setup)});
        if (window.label == failing_window)
            return Error{window_failure};
        return Ok{};
    }
    // The loop is ready at once and ends when the ready callback returns.
    void run(std::function<void()> on_ready) override { on_ready(); }
    void quit() override { ++quit_calls; }
    std::optional<WindowFacts> window_facts(std::string_view label) override
    {
        const auto it = windows.find(label);
        return it == windows.end() ? std::nullopt : std::optional(it->second);
    }
    bool perform(std::string_view label, WindowAction action) override
    {
        if (!windows.contains(label))
            return false;
        performed.emplace_back(std::string(label), action);
        return true;
    }
    std::vector<std::string> window_labels() override
    {
        std::vector<std::string> labels;
        for (const auto& [label, facts] : windows)
            labels.push_back(label);
        return labels;
    }
    void evaluate_script(std::string_view label, std::string script) override
    {
        if (windows.contains(label))
            scripts.emplace_back(std::string(label), std::move(script));
    }
    std::vector<MonitorFacts> monitors() override { return monitor_list; }
    std::optional<Point> cursor_position() override { return cursor; }
    ThemeFacts theme() override { return theme_facts; }
    void reload(std::string_view label) override { reloaded.emplace_back(label); }
    // The desktop answers at once.
    void open_url(std::string_view url, Done done) override
    {
        opened.emplace_back(url);
        done(Ok{});
    }
    void open_folder(std::string_view folder_uri, Done done) override
    {
        opened_folders.emplace_back(folder_uri);
        done(Ok{});
    }
    void show_in_file_manager(const std::vector<std::string>& file_uris, Done done) override
    {
        if (!has_file_manager)
            return done(Error{"no file manager"});
        shown_in_file_manager.push_back(file_uris);
        done(Ok{});
    }

    // Background work is done at once, its main-thread step included, unless `hold_background` is set:
    // then it waits in `background` until the test starts it (start_background runs the job) and
    // finishes it (finish_background runs its step, and the job first when it has not started), so a
    // test decides when, and in what order, work starts and ends. Jobs run as the worker pool runs them
    // (run_job): what they throw is reported through their JobFailed. A page that goes drops its jobs
    // that have not started.
    struct HeldJob {
        std::string webview;
        BackgroundJob job;
        JobFailed failed;
        std::optional<MainThreadStep> step; // set once the job has run
    };
    bool hold_background = false;
    std::deque<HeldJob> background;
    void run_in_background(std::string_view webview, BackgroundJob job, JobFailed failed) override
    {
        if (hold_background)
            return background.push_back(HeldJob{std::string(webview), std::move(job), std::move(failed), {}});
        if (MainThreadStep step = run_job(job, std::move(failed)))
            step();
    }
    void drop_background(std::string_view webview) override
    {
        std::erase_if(background, [&](const HeldJob& held) { return held.webview == webview && !held.step; });
    }
    // Runs the held job at `index` (0: the oldest) and keeps its step; false when there is none or it
    // has started already.
    bool start_background(std::size_t index = 0)
    {
        if (index >= background.size() || background[index].step)
            return false;
        HeldJob& held = background[index];
        held.step = run_job(held.job, std::move(held.failed));
        held.job = nullptr;
        return true;
    }
    // Runs the held job at `index` when it has not started, then its step; false when there is none.
    bool finish_background(std::size_t index = 0)
    {
        if (index >= background.size())
            return false;
        start_background(index);
        HeldJob held = std::move(background[index]);
        background.erase(background.begin() + static_cast<std::ptrdiff_t>(index));
        if (*held.step)
            (*held.step)();
        return true;
    }
    Result<RgbaImage> decode_image(std::span<const std::uint8_t> encoded) override { return decoder(encoded); }

    // Menus: what was shown where, and the nodes reported changed, in order.
    MenuChoice menu_listener;
    struct Popup {
        std::string window;
        std::shared_ptr<MenuNode> menu;
        std::optional<Point> at;
    };
    std::vector<Popup> popups;
    std::map<std::string, std::shared_ptr<MenuNode>, std::less<>>
        menu_bars; // the last one each window was told to show
    std::vector<const MenuNode*> changed;

    void on_menu_item_chosen(MenuChoice listener) override { menu_listener = std::move(listener); }
    Status popup_menu(std::string_view window, std::shared_ptr<MenuNode> menu, std::optional<Point> at) override
    {
        if (!windows.contains(window))
            return Error{"no window"};
        popups.push_back({std::string(window), std::move(menu), at});
        return Ok{};
    }
    Status set_menu_bar(std::string_view window, std::shared_ptr<MenuNode> menu) override
    {
        if (!windows.contains(window))
            return Error{"no window"};
        menu_bars[std::string(window)] = std::move(menu);
        return Ok{};
    }
    void menu_changed(const MenuNode& node) override { changed.push_back(&node); }
};

} // namespace hull::testing
