// Sequences of commands over the shell's real sections on the fake desktop, as a page would send them
// over time: menus made, nested, taken apart and shown, images, listeners and events, ids closed, the
// page reloaded and its window closed and opened again, items chosen from what is on screen, and the
// background work of the commands that answer later (decoding) started and finished in any order,
// before or after the page that asked for it has gone, some of it throwing as a decoder out of memory
// would; and the large byte items of answers and calls waiting in the shell for their page, taken
// (sometimes twice, sometimes by another page) and copied on the worker pool while their page may go,
// as the backend hands them over. Each
// input is read as a program of such steps, with arguments that are mostly the right shape (rids the
// page was given, small positions, kinds and options by name) and sometimes anything at all.
//
// Checks: nothing crashes or leaks under the sanitizers; every call is answered at most once, with a
// value that encodes as JSON, and exactly once when its page is still there at the end; every menu on
// screen keeps the tree's shape: each item's parent is the menu that lists it, and no tree is deeper
// than max_menu_levels; a posted message without this run's key is never answered, one with it always;
// and no page gets more lines about dropped messages than the few described and one count; an item
// is handed out once and only to its own page, as the bytes it was parked with, and bytes read for a
// page that has gone never wait for the next one.
//
// Every input starts from a fresh shell, so a finding replays from its input alone.

#include "../unit/fake_backend.hpp"
#include "hull/base/names.hpp"
#include "hull/bridge/message.hpp"
#include "hull/bridge/parked_bytes.hpp"
#include "hull/menu/menu.hpp"
#include "hull/sections/menu.hpp"
#include "hull/wiring.hpp"
#include "vorn/config.hpp"
#include "vorn/permissions.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hull::Json;

constexpr std::array<std::string_view, 2> webviews{"main", "other"};

// The commands a step may send, with the arguments each takes. Menus come first and most often.
struct CommandRow {
    std::string_view command;
    std::vector<std::string_view> arguments;
};
const std::vector<CommandRow> command_rows{
    {"plugin:menu|new", {"kind", "options"}},
    {"plugin:menu|new", {"kind", "options"}},
    {"plugin:menu|append", {"rid", "items"}},
    {"plugin:menu|append", {"rid", "items"}},
    {"plugin:menu|prepend", {"rid", "items"}},
    {"plugin:menu|insert", {"rid", "items", "position"}},
    {"plugin:menu|remove", {"rid", "item"}},
    {"plugin:menu|remove_at", {"rid", "position"}},
    {"plugin:menu|items", {"rid"}},
    {"plugin:menu|get", {"rid", "id"}},
    {"plugin:menu|popup", {"rid", "window", "at"}},
    {"plugin:menu|create_default", {}},
    {"plugin:menu|set_as_app_menu", {"rid"}},
    {"plugin:menu|set_as_window_menu", {"rid", "window"}},
    {"plugin:menu|text", {"rid"}},
    {"plugin:menu|set_text", {"rid", "text"}},
    {"plugin:menu|set_enabled", {"rid", "enabled"}},
    {"plugin:menu|set_checked", {"rid", "checked"}},
    {"plugin:menu|set_accelerator", {"rid", "accelerator"}},
    {"plugin:menu|set_icon", {"rid", "icon"}},
    {"plugin:resources|close", {"rid"}},
    {"plugin:resources|close", {"rid"}},
    {"plugin:image|new", {"rgba", "width", "height"}},
    {"plugin:image|from_bytes", {"bytes"}},
    {"plugin:image|size", {"rid"}},
    {"plugin:image|rgba", {"rid"}},
    {"plugin:event|listen", {"event", "target", "handler"}},
    {"plugin:event|unlisten", {"event", "eventId"}},
    {"plugin:event|emit", {"event", "payload"}},
    {"plugin:event|emit_to", {"event", "target", "payload"}},
    {"plugin:app|register_listener", {"event", "handler"}},
    {"plugin:app|remove_listener", {"event", "id"}},
    {"plugin:path|resolve", {"paths"}},
    {"plugin:path|join", {"paths"}},
    {"plugin:path|normalize", {"path"}},
    {"plugin:path|dirname", {"path"}},
    {"plugin:path|basename", {"path", "ext"}},
    {"plugin:path|extname", {"path"}},
    {"plugin:window|title", {}},
    {"plugin:webview|get_all_webviews", {}},
};

enum class Step {
    command,
    reload,
    close_window,
    open_window,
    choose,
    close_popups,
    finish_work,
    start_work,
    direct_post,
    take_bytes,
    send_bytes,
    count
};

// A byte item parked the way the backend parks an answer's items and a call's large arguments: for a
// web view, under a token, with the bytes it must hand out.
struct ParkedItem {
    std::string webview;
    std::string token;
    hull::Bytes bytes;
    int page = 0; // how often the web view's page had gone when the item was parked
    bool taken = false;
};

// Tokens in the order drawn; they need not be secret here.
struct CountingTokens {
    std::uint64_t drawn = 0;
    hull::Result<std::string> operator()() { return "t" + std::to_string(++drawn); }
};

// A call sent, with the page it came from: the web view and how often that web view's page had gone
// before.
struct SentCall {
    std::string webview;
    int page = 0;
    std::shared_ptr<int> answers;
};

class Program {
public:
    explicit Program(FuzzedDataProvider& input)
        : m_input(input)
    {
    }

    // Rids the page was given, newest last, and a few words event names and ids are made of.
    std::vector<std::uint32_t> rids;

    Json value_for(std::string_view key)
    {
        // Now and then anything at all, to reach the type errors.
        if (m_input.ConsumeIntegralInRange(0, 15) == 0)
            return any_value(2);
        if (key == "rid" || key == "item")
            return rid();
        if (key == "items")
            return rid_list();
        if (key == "position" || key == "width" || key == "height" || key == "handler" || key == "eventId" ||
            key == "id")
            return key == "id" ? Json(word()) : Json(m_input.ConsumeIntegralInRange<std::uint32_t>(0, 5));
        if (key == "kind")
            return pick<std::string_view>({"menu", "submenu", "normal", "check", "icon", "predefined"});
        if (key == "options")
            return options();
        if (key == "window" || key == "target")
            return pick<std::string_view>({"main", "other", "ghost"});
        if (key == "at")
            return Json{{"x", m_input.ConsumeIntegralInRange(-5, 5)}, {"y", m_input.ConsumeIntegralInRange(-5, 5)}};
        if (key == "enabled" || key == "checked")
            return m_input.ConsumeBool();
        if (key == "accelerator")
            return pick<std::string_view>({"Ctrl+Q", "Shift+F5", "Ctrl++", "+", "Alt+", "Bogus+K", "PageUp"});
        if (key == "icon")
            return icon();
        if (key == "rgba" || key == "bytes")
            return byte_list();
        if (key == "event")
            return pick<std::string_view>({"tick", "hull://menu", "bad name"});
        if (key == "paths")
            return Json::array({path(), path(), path()});
        if (key == "path" || key == "ext" || key == "text")
            return path();
        return any_value(2);
    }

    Json any_value(int depth)
    {
        switch (m_input.ConsumeIntegralInRange(0, depth > 0 ? 6 : 4)) {
        case 0:
            return nullptr;
        case 1:
            return m_input.ConsumeBool();
        case 2:
            return m_input.ConsumeIntegral<std::int64_t>();
        case 3:
            return m_input.ConsumeFloatingPoint<double>();
        case 4:
            return m_input.ConsumeRandomLengthString(16);
        case 5: {
            Json list = Json::array();
            for (int i = m_input.ConsumeIntegralInRange(0, 3); i > 0; --i)
                list.push_back(any_value(depth - 1));
            return list;
        }
        default: {
            Json object = Json::object();
            for (int i = m_input.ConsumeIntegralInRange(0, 3); i > 0; --i)
                object[m_input.ConsumeRandomLengthString(8)] = any_value(depth - 1);
            return object;
        }
        }
    }

    template <typename T>
    T pick(std::initializer_list<T> choices)
    {
        return *(choices.begin() + m_input.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1));
    }

private:
    std::uint32_t rid()
    {
        if (rids.empty() || m_input.ConsumeIntegralInRange(0, 7) == 0)
            return m_input.ConsumeIntegralInRange<std::uint32_t>(0, 40);
        // Mostly one of the newest: that is where a page's next step usually goes.
        const std::size_t back =
            m_input.ConsumeIntegralInRange<std::size_t>(0, std::min<std::size_t>(rids.size(), 8) - 1);
        return rids[rids.size() - 1 - back];
    }

    Json rid_list()
    {
        if (m_input.ConsumeBool())
            return rid();
        Json list = Json::array();
        for (int i = m_input.ConsumeIntegralInRange(0, 3); i > 0; --i)
            list.push_back(rid());
        return list;
    }

    std::string word() { return std::string(pick<std::string_view>({"a", "b", "sub", "hull-menu-1", ""})); }

    std::string path()
    {
        std::string text;
        for (int i = m_input.ConsumeIntegralInRange(0, 4); i > 0; --i)
            text += pick<std::string_view>({"/", "a", "..", ".", "b.txt", "//", ".x"});
        return text;
    }

    Json icon()
    {
        switch (m_input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return rid();
        case 1:
            return "document-open";
        case 2:
            return byte_list();
        default:
            return nullptr;
        }
    }

    Json byte_list()
    {
        Json list = Json::array();
        for (int i = m_input.ConsumeIntegralInRange(0, 8); i > 0; --i)
            list.push_back(m_input.ConsumeIntegralInRange(0, 4) == 0 ? 300 : m_input.ConsumeIntegral<std::uint8_t>());
        return list;
    }

    Json options()
    {
        Json object = Json::object();
        for (int i = m_input.ConsumeIntegralInRange(0, 4); i > 0; --i) {
            const std::string_view key =
                pick<std::string_view>({"id", "text", "enabled", "checked", "accelerator", "icon", "item", "items"});
            if (key == "item")
                object["item"] = pick<std::string_view>({"separator", "copy", "quit", "about", "nothing"});
            else
                object[std::string(key)] = value_for(key == "id" ? "id" : key);
        }
        return object;
    }

    FuzzedDataProvider& m_input;
};

// Every node of the trees the fake desktop shows, checked on the way: each item's parent is the menu
// that lists it and no tree is deeper than the limit. Also collects the nodes, to choose one.
void check_trees(const hull::testing::FakeBackend& backend, std::vector<std::shared_ptr<hull::MenuNode>>& nodes)
{
    std::vector<std::shared_ptr<hull::MenuNode>> tops;
    for (const auto& popup : backend.popups)
        tops.push_back(popup.menu);
    for (const auto& [window, menu] : backend.menu_bars)
        tops.push_back(menu);
    for (const auto& top : tops) {
        if (!top)
            continue;
        std::vector<std::pair<std::shared_ptr<hull::MenuNode>, std::size_t>> pending{{top, 1}};
        while (!pending.empty()) {
            auto [node, level] = std::move(pending.back());
            pending.pop_back();
            if (level > hull::max_menu_levels)
                std::abort();
            for (const auto& item : node->items()) {
                if (item->parent() != node.get())
                    std::abort();
                pending.emplace_back(item, level + 1);
            }
            nodes.push_back(std::move(node));
        }
    }
}

void collect_rids(const Json& value, std::vector<std::uint32_t>& rids)
{
    const auto keep = [&](const Json& number) {
        if (number.is_number_unsigned())
            rids.push_back(number.get<std::uint32_t>());
    };
    keep(value);
    if (value.is_array() && !value.empty()) {
        keep(value[0]);
        for (const Json& entry : value) {
            if (entry.is_array() && !entry.empty())
                keep(entry[0]);
        }
    }
    if (rids.size() > 64)
        rids.erase(rids.begin(), rids.end() - 32);
}

constexpr std::string_view fuzz_key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A message posted straight to the handler: mostly a call of the transport's shape that carries this
// run's key, a made-up one or none, with its key in front or elsewhere; sometimes any text at all.
// Gives the text and whether it carries the right key.
std::pair<std::string, bool> direct_post(FuzzedDataProvider& input, Program& program)
{
    if (input.ConsumeIntegralInRange(0, 5) == 0)
        return {input.ConsumeRandomLengthString(256), false};
    const CommandRow& row = command_rows[input.ConsumeIntegralInRange<std::size_t>(0, command_rows.size() - 1)];
    Json args = Json::object();
    for (std::string_view key : row.arguments)
        args[std::string(key)] = program.value_for(key);
    const int kind = input.ConsumeIntegralInRange(0, 3);
    const std::string key = kind == 0   ? std::string(fuzz_key)
                            : kind == 1 ? "f00d" + std::string(fuzz_key.substr(4))
                                        : "";
    const std::string members = R"("cmd":)" + Json(row.command).dump() + R"(,"callback":1,"error":2,"payload":)" +
                                args.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string text = kind == 3             ? "{" + members + "}"
                       : input.ConsumeBool() ? R"({"key":)" + Json(key).dump() + "," + members + "}"
                                             : "{" + members + R"(,"key":)" + Json(key).dump() + "}";
    return {std::move(text), kind == 0};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const hull::Context context{
        .config = vorn::configuration(), .package = vorn::package_info(), .permissions = vorn::permission_table()};
    FuzzedDataProvider input(data, size);
    Program program(input);

    hull::testing::FakeBackend backend;
    for (std::string_view label : webviews)
        backend.windows[std::string(label)] = {};
    // Bytes whose first is odd "decode" to one pixel, so icons and images from bytes hold pixels too;
    // of those, a first byte of 3 modulo 4 runs the decoder out of memory.
    backend.decoder = [](std::span<const std::uint8_t> encoded) -> hull::Result<hull::RgbaImage> {
        if (encoded.empty() || encoded[0] % 2 == 0)
            return hull::Error{"not an image"};
        if (encoded[0] % 4 == 3)
            throw std::bad_alloc();
        return hull::RgbaImage{1, 1, {encoded[0], 0, 0, 255}};
    };
    // Background work waits until a step finishes it, so pages can go while their decodes run.
    backend.hold_background = true;
    // The shell wired as the application wires it, without sections or commands of an application's.
    // The gate's lines about dropped messages are counted by page: at most the few described and one
    // count each.
    std::map<std::string, std::size_t> drop_lines;
    auto wired = hull::wire(context, backend, std::string(fuzz_key), {}, [&drop_lines](std::string_view line) {
        for (std::string_view webview : webviews) {
            if (line.find("window \"" + std::string(webview) + "\"") != std::string_view::npos &&
                ++drop_lines[std::string(webview)] > hull::DropReports::described_per_page + 1)
                std::abort();
        }
    });
    if (!wired)
        std::abort();
    hull::Wiring& wiring = *wired.value();
    hull::Sections& sections = wiring.sections();
    hull::Bridge& bridge = wiring.bridge();
    hull::MenuSection& menus = wiring.menus();
    // Calls come from the page the shell serves.
    const std::string page_url = std::string(hull::page_origin) + "/";

    // Every item of an answer is parked, however small: the images here are a few pixels, and their
    // lent pixels must reach the park and the take all the same.
    hull::ParkedBytes parked(CountingTokens{}, 0);
    std::vector<ParkedItem> parked_items;
    // What leaving a page does besides the sections: its parked items go, and the parked bytes'
    // page moves on. (The backend drops its waiting background work through the sections.)
    const auto page_left = [&](const std::string& webview) { parked.drop_owner(webview); };

    std::vector<std::shared_ptr<hull::MenuNode>> nodes;
    std::map<std::string, int> pages_gone;
    std::vector<SentCall> sent;
    for (int steps = 0; steps < 300 && input.remaining_bytes() > 0; ++steps) {
        const std::string webview(webviews[input.ConsumeIntegralInRange<std::size_t>(0, webviews.size() - 1)]);
        // Mostly commands; now and then something happens to the page or on screen.
        const int choice = input.ConsumeIntegralInRange(0, 9 + static_cast<int>(Step::count) - 1);
        switch (choice < 10 ? Step::command : static_cast<Step>(choice - 10 + 1)) {
        case Step::command: {
            const CommandRow& row = command_rows[input.ConsumeIntegralInRange<std::size_t>(0, command_rows.size() - 1)];
            Json args = Json::object();
            for (std::string_view key : row.arguments) {
                if (input.ConsumeIntegralInRange(0, 7) != 0)
                    args[std::string(key)] = program.value_for(key);
            }
            const auto name = hull::split_plugin_command(row.command);
            // A command that answers later settles from finish_work, after this step has ended, so what
            // its answer is checked against lives as long as the responder does.
            auto answers = std::make_shared<int>(0);
            hull::Responder responder(
                [answers, &program, &parked, &parked_items, webview, page = pages_gone[webview]](hull::Answer answer) {
                    if (++*answers > 1)
                        std::abort();
                    const hull::EncodedAnswer encoded = hull::encode_answer(answer);
                    const auto back = Json::parse(encoded.text, nullptr, false);
                    if (back.is_discarded())
                        std::abort();
                    // The answer's byte items wait for the page to take them, lent ones (an image's pixels)
                    // without a copy.
                    auto crossings = parked.park_large(webview, encoded.items, {});
                    for (std::size_t i = 0; crossings && i < encoded.items.size(); ++i) {
                        const std::string& token = crossings.value()[i].token;
                        if (!token.empty() && parked_items.size() < 64)
                            parked_items.push_back(ParkedItem{webview, token, *encoded.items[i], page});
                    }
                    if (answer.ok)
                        collect_rids(answer.value, program.rids);
                });
            const hull::Invocation call{std::string(row.command), std::move(args), {webview, webview, page_url}};
            if (!sections.route(*name, call, responder))
                std::abort();
            sent.push_back(SentCall{webview, pages_gone[webview], answers});
            break;
        }
        case Step::reload:
            page_left(webview);
            wiring.page_left(webview);
            ++pages_gone[webview];
            drop_lines.erase(webview);
            break;
        case Step::close_window:
            backend.windows.erase(webview);
            backend.menu_bars.erase(webview);
            page_left(webview);
            wiring.page_left(webview);
            ++pages_gone[webview];
            drop_lines.erase(webview);
            break;
        case Step::direct_post: {
            auto [text, keyed] = direct_post(input, program);
            auto answers = std::make_shared<int>(0);
            bridge.receive(text, {webview, webview, page_url}, [answers](const hull::Answer&) { ++*answers; });
            // A call that answers later may not have answered yet, but one without the key never does;
            // one with it is checked at the end with the commands.
            if (*answers > 1 || (!keyed && *answers != 0))
                std::abort();
            if (keyed)
                sent.push_back(SentCall{webview, pages_gone[webview], answers});
            break;
        }
        case Step::open_window:
            if (!backend.windows.contains(webview))
                backend.menu_bars[webview] = menus.menu_bar_for_new_window(webview);
            backend.windows[webview] = {};
            break;
        case Step::choose:
            if (!nodes.empty() && backend.menu_listener)
                backend.menu_listener(webview, nodes[input.ConsumeIntegralInRange<std::size_t>(0, nodes.size() - 1)]);
            break;
        case Step::close_popups:
            backend.popups.clear();
            break;
        case Step::finish_work:
            if (!backend.background.empty())
                backend.finish_background(input.ConsumeIntegralInRange<std::size_t>(0, backend.background.size() - 1));
            break;
        case Step::start_work:
            if (!backend.background.empty())
                backend.start_background(input.ConsumeIntegralInRange<std::size_t>(0, backend.background.size() - 1));
            break;
        case Step::take_bytes: {
            // A page asks for an item by its token: its own or another page's, taken already or not.
            if (parked_items.empty())
                break;
            ParkedItem& item = parked_items[input.ConsumeIntegralInRange<std::size_t>(0, parked_items.size() - 1)];
            hull::SharedBytes got = parked.take(webview, item.token);
            if (!got)
                break;
            if (item.taken || item.webview != webview || *got != item.bytes)
                std::abort();
            item.taken = true;
            // The copy that carries the bytes is written on the pool; the step that answers, and lets go
            // of what lent the bytes, runs on the main thread, perhaps after the page went.
            backend.run_in_background(
                webview,
                [got]() -> hull::MainThreadStep {
                    auto copy = std::make_shared<hull::Bytes>(*got);
                    return [got, copy] {
                        if (*copy != *got)
                            std::abort();
                    };
                },
                [got](const std::string&) {});
            break;
        }
        case Step::send_bytes: {
            // A call's large argument, read on the pool for the page that sent it; parked only when that
            // page is still there once the read is done.
            const std::uint64_t page = parked.page_of(webview);
            const int sent_page = pages_gone[webview];
            hull::Bytes bytes(input.ConsumeIntegralInRange<std::size_t>(0, 16), std::uint8_t{7});
            backend.run_in_background(
                webview,
                [&, webview, page, sent_page, bytes]() -> hull::MainThreadStep {
                    return [&, webview, page, sent_page, bytes] {
                        auto token = parked.park(webview, hull::shared_bytes(bytes), {}, page);
                        if (token.ok() != (sent_page == pages_gone[webview]))
                            std::abort();
                        if (token && parked_items.size() < 64)
                            parked_items.push_back(ParkedItem{webview, token.value(), bytes, sent_page});
                    };
                },
                {});
            break;
        }
        case Step::count:
            break;
        }
        nodes.clear();
        check_trees(backend, nodes);
        backend.scripts.clear();
        backend.changed.clear();
    }
    // Work still under way ends as the program's would, before the shell goes.
    while (backend.finish_background()) {
    }
    // What pages that have gone left parked went with them.
    for (const ParkedItem& item : parked_items) {
        if (!item.taken && item.page != pages_gone[item.webview] && parked.take(item.webview, item.token))
            std::abort();
    }
    // Every call of a page that is still there has had its answer, whatever its work threw.
    for (const SentCall& call : sent) {
        if (call.page == pages_gone[call.webview] && *call.answers != 1)
            std::abort();
    }
    return 0;
}
