"""Every command the permission table allows the window `main`, sent once from vorn's own page.

The commands are the level-3 headings of docs/commands.md, read the same way as the unit test that
checks them against the permission table, so the page, the table and this test agree. Each one goes
the whole way a page's call goes (script interface, transport, call gate, section, GTK backend) and
must be answered by its handler: neither refused by the gate nor left without a receiver. The `tray`
section is the exception: vorn registers none, so its commands answer exactly "Command … not found".
"""

from __future__ import annotations

import json
import struct
import zlib
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Union

import pytest

from fixtures.module_app import invoke, module_app, open_shell_page
from harness import Profile, wait_until
from test_opener import Opened, register_catcher

DOCS_PAGE = Path(__file__).resolve().parents[3] / "docs" / "commands.md"

# The argument names of the image, resources and app-listener commands (sections/image.hpp,
# sections/resources.hpp, sections/app.hpp), in one place.
RID = "rid"
IMAGE_BYTES = "bytes"
IMAGE_PIXELS, IMAGE_WIDTH, IMAGE_HEIGHT = "rgba", "width", "height"
IMAGE_PATH = "path"
LISTENER_EVENT, LISTENER_HANDLER, LISTENER_ID = "event", "handler", "id"

APP_EVENT = "exit-requested"
PAGE_EVENT = "vorn-table"
# Two pixels, red and opaque then blue and half transparent: an alpha that is neither 0 nor 255
# shows whether the pixels come back unpremultiplied, as they went in.
PIXELS = [255, 0, 0, 255, 0, 0, 255, 128]
WIDTH, HEIGHT = 2, 1
NEW_CALLBACK = "window.__HULL_INTERNALS__.transformCallback(() => {})"


def documented_commands(text: str) -> list[str]:
    """The names of the level-3 headings "### `name`" outside code blocks, in the page's order."""
    names, in_code = [], False
    for line in text.splitlines():
        if line.startswith("```"):
            in_code = not in_code
        if in_code or not line.startswith("### "):
            continue
        title = line[4:]
        assert len(title) > 2 and title[0] == "`" and title[-1] == "`" and title.count("`") == 2, \
            f"level-3 headings of {DOCS_PAGE.name} hold one command name in backticks: {line!r}"
        names.append(title[1:-1])
    return names


def png(width: int, height: int, rgba: list[int]) -> bytes:
    """A PNG of 8-bit RGBA pixels, written here so the test needs no image library."""
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    stride = width * 4
    rows = b"".join(b"\0" + bytes(rgba[y * stride:(y + 1) * stride]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PNG = png(WIDTH, HEIGHT, PIXELS)


# --- What an answer must be -------------------------------------------------------------------------

Outcome = tuple[str, object]
Check = Callable[[Outcome], None]


def answers(value) -> Check:
    def check(outcome: Outcome) -> None:
        assert outcome == ("fulfilled", value)
    return check


def answers_a(kind: type, test: Callable[[object], bool] = lambda _: True) -> Check:
    def check(outcome: Outcome) -> None:
        state, value = outcome
        assert state == "fulfilled" and isinstance(value, kind) and not isinstance(value, bool) \
            and test(value), outcome
    return check


def is_bool(outcome: Outcome) -> None:
    assert outcome[0] == "fulfilled" and isinstance(outcome[1], bool), outcome


def is_monitor(value) -> bool:
    return set(value) == {"name", "position", "size", "workArea", "scaleFactor"}


def refused(text: str) -> Check:
    def check(outcome: Outcome) -> None:
        assert outcome == ("rejected", text)
    return check


def is_image_id(outcome: Outcome) -> None:
    answers_a(int, lambda value: value >= 0)(outcome)


# --- The table, in the order it runs ---------------------------------------------------------------
# Arguments are JavaScript source, or a function of the earlier answers (by command) giving it.

Arguments = Union[str, Callable[[dict], str]]


@dataclass
class Row:
    command: str
    args: Arguments
    expect: Check


def js(value) -> str:
    return json.dumps(value)


# The rids of the menu rows' check item and default menu, from their answers ([rid, kind]).
def item_rid(got: dict) -> int:
    return got["plugin:menu|new"][0]


def menu_rid(got: dict) -> int:
    return got["plugin:menu|create_default"][0]


def rows_for(profile: Profile, png_file: Path) -> list[Row]:
    app, event, image, path = "plugin:app|", "plugin:event|", "plugin:image|", "plugin:path|"
    webview, window, opener = "plugin:webview|", "plugin:window|", "plugin:opener|"
    menu = "plugin:menu|"
    query = ["scale_factor", "inner_position", "outer_position", "inner_size", "outer_size"]
    flags = ["is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
             "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
             "is_always_on_top"]
    return [
        Row(app + "version", "{}", answers("1.2.0")),
        Row(app + "name", "{}", answers("vorn")),
        Row(app + "hull_version", "{}", answers("0.1.0")),
        Row(app + "identifier", "{}", answers("org.vorn.vorn")),
        Row(app + "bundle_type", "{}", answers("deb")),
        Row(app + "register_listener", f"{{{LISTENER_EVENT}: {js(APP_EVENT)}, {LISTENER_HANDLER}: {NEW_CALLBACK}}}",
            answers_a(int)),
        Row(app + "remove_listener", lambda got: js({LISTENER_EVENT: APP_EVENT,
                                                     LISTENER_ID: got[app + "register_listener"]}),
            answers(None)),

        Row(event + "listen", f"{{event: {js(PAGE_EVENT)}, handler: {NEW_CALLBACK}}}", answers_a(int)),
        Row(event + "emit", js({"event": PAGE_EVENT, "payload": 1}), answers(None)),
        Row(event + "emit_to", js({"target": "main", "event": PAGE_EVENT, "payload": 2}), answers(None)),
        Row(event + "unlisten", lambda got: js({"event": PAGE_EVENT, "eventId": got[event + "listen"]}),
            answers(None)),

        Row(image + "new", js({IMAGE_PIXELS: PIXELS, IMAGE_WIDTH: WIDTH, IMAGE_HEIGHT: HEIGHT}), is_image_id),
        Row(image + "from_bytes", js({IMAGE_BYTES: list(PNG)}), is_image_id),
        Row(image + "from_path", js({IMAGE_PATH: str(png_file)}), is_image_id),
        Row(image + "size", lambda got: js({RID: got[image + "from_bytes"]}),
            answers({"width": WIDTH, "height": HEIGHT})),
        Row(image + "rgba", lambda got: js({RID: got[image + "from_bytes"]}), answers({"Uint8Array": PIXELS})),
        Row("plugin:resources|close", lambda got: js({RID: got[image + "from_path"]}), answers(None)),

        Row(path + "resolve_directory", js({"directory": "Home", "path": "notes"}),
            answers(f"{profile.home}/notes")),
        Row(path + "resolve", js({"paths": ["/a", "b", "..", "c"]}), answers("/a/c")),
        Row(path + "normalize", js({"path": "/a//b/./c/.."}), answers("/a/b")),
        Row(path + "join", js({"paths": ["a", "", "b"]}), answers("a/b")),
        Row(path + "dirname", js({"path": "/a/b.txt"}), answers("/a")),
        Row(path + "extname", js({"path": "/a/b.txt"}), answers(".txt")),
        Row(path + "basename", js({"path": "/a/b.txt", "ext": ".txt"}), answers("b")),
        Row(path + "is_absolute", js({"path": "/a"}), answers(True)),

        Row(webview + "get_all_webviews", "{}", answers([{"label": "main", "windowLabel": "main"}])),
        Row(webview + "webview_position", "{}", answers({"x": 0, "y": 0})),
        Row(webview + "webview_size", "{}", answers({"width": 1000, "height": 700})),
        Row(webview + "internal_toggle_devtools", "{}", refused(
            "the web inspector of `main` cannot be opened: developer extras are switched off for this webview")),

        Row(window + "get_all_windows", "{}", answers(["main"])),
        *[Row(window + name, "{label: 'main'}", answers_a((int, float, dict))) for name in query],
        *[Row(window + name, "{}", is_bool) for name in flags],
        Row(window + "title", "{}", answers("Vorn")),
        Row(window + "current_monitor", "{}", answers_a(dict, is_monitor)),
        Row(window + "primary_monitor", "{}", answers_a(dict, is_monitor)),
        Row(window + "monitor_from_point", js({"x": 10, "y": 10}), answers_a(dict, is_monitor)),
        Row(window + "available_monitors", "{}", answers_a(list, lambda v: len(v) == 1 and is_monitor(v[0]))),
        Row(window + "cursor_position", "{}", answers_a(dict, lambda v: set(v) == {"x", "y"})),
        Row(window + "theme", "{}", answers("light")),
        # The state-changing rows come last; each is undone before the next (see run_row).
        Row(window + "start_dragging", "{}", answers(None)),  # no button is held, so nothing moves
        Row(window + "toggle_maximize", "{}", answers(None)),
        Row(window + "internal_toggle_maximize", "{}", answers(None)),
        Row(window + "minimize", "{}", answers(None)),
        # Closing `main` would end the program; a label that names no window reaches the same
        # handler and leaves it running.
        Row(window + "close", "{label: 'ghost'}", refused("window not found: no window is labelled `ghost`")),

        Row(opener + "open_url", js({"url": "https://example.org/commands"}), answers(None)),
        Row(opener + "reveal_item_in_dir", js({"paths": []}), answers(None)),

        # A check item and the default menu; the rows that show a menu take it away again (see undo).
        Row(menu + "new", js({"kind": "check", "options": {"id": "one", "text": "One", "checked": True}}),
            answers_a(list, lambda v: v[1] == "check")),
        Row(menu + "create_default", "{}", answers_a(list, lambda v: v[1] == "menu")),
        Row(menu + "append", lambda got: js({RID: menu_rid(got), "items": item_rid(got)}), answers(None)),
        Row(menu + "items", lambda got: js({RID: menu_rid(got)}),
            answers_a(list, lambda v: len(v) == 4 and v[3][1] == "check")),
        Row(menu + "get", lambda got: js({RID: menu_rid(got), "id": "one"}), answers_a(list, lambda v: v[1] == "check")),
        Row(menu + "remove", lambda got: js({RID: menu_rid(got), "item": item_rid(got)}), answers(None)),
        Row(menu + "prepend", lambda got: js({RID: menu_rid(got), "items": [item_rid(got)]}), answers(None)),
        Row(menu + "remove_at", lambda got: js({RID: menu_rid(got), "position": 0}),
            lambda outcome: answers([outcome[1][0], "check"])(outcome)),
        Row(menu + "insert", lambda got: js({RID: menu_rid(got), "items": item_rid(got), "position": 1}), answers(None)),
        Row(menu + "text", lambda got: js({RID: item_rid(got)}), answers("One")),
        Row(menu + "set_text", lambda got: js({RID: item_rid(got), "text": "Uno"}), answers(None)),
        Row(menu + "is_enabled", lambda got: js({RID: item_rid(got)}), answers(True)),
        Row(menu + "set_enabled", lambda got: js({RID: item_rid(got), "enabled": False}), answers(None)),
        Row(menu + "is_checked", lambda got: js({RID: item_rid(got)}), answers(True)),
        Row(menu + "set_checked", lambda got: js({RID: item_rid(got), "checked": False}), answers(None)),
        Row(menu + "set_accelerator", lambda got: js({RID: item_rid(got), "accelerator": "Ctrl+Shift+O"}),
            answers(None)),
        Row(menu + "set_icon", lambda got: js({RID: item_rid(got), "icon": "edit-copy"}),
            refused("invalid args `rid` for command `set_icon`: a check item has no icon")),
        Row(menu + "set_as_windows_menu_for_nsapp", lambda got: js({RID: menu_rid(got)}), answers(None)),
        Row(menu + "set_as_help_menu_for_nsapp", lambda got: js({RID: menu_rid(got)}), answers(None)),
        Row(menu + "set_as_window_menu", lambda got: js({RID: menu_rid(got)}), answers(None)),
        Row(menu + "set_as_app_menu", lambda got: js({RID: menu_rid(got)}), answers(None)),
        Row(menu + "popup", lambda got: js({RID: menu_rid(got), "at": {"x": 10, "y": 40}}), answers(None)),
        # vorn's window configuration has no tray icon, so the shell registers no tray section.
        *[Row(f"plugin:tray|{name}", "{}", refused(f"Command plugin:tray|{name} not found")) for name in [
            "new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
            "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"]],
    ]


# --- Running it -------------------------------------------------------------------------------------

@pytest.fixture(scope="module")
def launched(request, display, vorn_binary):
    profile = Profile()
    record = register_catcher(profile)  # open_url hands its address to a recorder, not a browser
    png_file = profile.root / "two-pixels.png"
    png_file.write_bytes(PNG)
    with module_app(request, display, vorn_binary, profile) as app:
        yield app, profile, record, png_file


@pytest.fixture(scope="module")
def page(launched):
    return open_shell_page(launched[0])


def window_state(page) -> tuple:
    return tuple(invoke(page, f"plugin:window|{name}")[1] for name in ("is_minimized", "is_maximized"))


def undo(app, page, command: str, window_id: int) -> None:
    """Waits for a state-changing row to take effect and puts the window back as it was."""
    if command.endswith("|toggle_maximize") or command.endswith("|internal_toggle_maximize"):
        wait_until(lambda: window_state(page), 20, "the window to be maximised",
                   check=lambda state: state == (False, True))
        assert invoke(page, command) == ("fulfilled", None)
    elif command in ("plugin:menu|set_as_window_menu", "plugin:menu|set_as_app_menu"):
        # The menu bar leaves the page less height; without it the page fills the window again.
        assert invoke(page, command, js({RID: None})) == ("fulfilled", None)
        if command.endswith("app_menu"):
            wait_until(lambda: page.evaluate("innerHeight"), 20, "the page to fill the window again",
                       check=lambda height: height == 700)
        return
    elif command == "plugin:menu|popup":
        # The open menu holds the pointer and keyboard; Escape closes it.
        app.display.run("xdotool", "key", "Escape")
        return
    elif command.endswith("|minimize"):
        wait_until(lambda: window_state(page), 20, "the window to be minimised",
                   check=lambda state: state[0] is True)
        app.display.run("xdotool", "windowactivate", "--sync", str(window_id))
    else:
        return
    wait_until(lambda: window_state(page), 20, "the window to be back as it was",
               check=lambda state: state == (False, False))


def test_the_table_covers_exactly_the_documented_commands(launched):
    documented = documented_commands(DOCS_PAGE.read_text())
    assert len(documented) == len(set(documented)) == 94
    rows = [row.command for row in rows_for(launched[1], launched[3])]
    assert len(rows) == len(set(rows)), "a command is in the table twice"
    assert sorted(rows) == sorted(documented)


def test_every_permitted_command_is_answered_by_its_handler(launched, page):
    app, profile, record, png_file = launched
    opened = Opened(app, record)
    opened.since_last()
    window_id = app.window()  # found while it is visible: minimised, it is no longer among them
    got: dict = {}
    failures = []
    for row in rows_for(profile, png_file):
        args = row.args(got) if callable(row.args) else row.args
        try:
            outcome = invoke(page, row.command, args)
        except Exception as failure:  # a call that never settles times out here
            failures.append(f"{row.command}: {failure}")
            continue
        got[row.command] = outcome[1]
        section = row.command.split("|")[0]
        gate_refusals = {f"Command {row.command} not allowed by ACL", f"Command {row.command} not found"}
        try:
            if section != "plugin:tray":
                assert not (outcome[0] == "rejected" and outcome[1] in gate_refusals), "refused before its handler"
            row.expect(outcome)
            if outcome[0] == "fulfilled":
                undo(app, page, row.command, window_id)
        except AssertionError as failure:
            failures.append(f"{row.command} with {args}: {outcome} ({failure})")
    assert not failures, "\n".join(failures)
    assert opened.since_last() == ["https://example.org/commands"]
    assert app.is_running()


def image_call(page, command: str, rid) -> Outcome:
    return invoke(page, f"plugin:image|{command}", js({RID: rid}))


def test_an_image_gives_its_size_and_pixels_back_until_its_id_is_closed(launched, page):
    made = {
        "from PNG bytes": invoke(page, "plugin:image|from_bytes", js({IMAGE_BYTES: list(PNG)})),
        "from RGBA": invoke(page, "plugin:image|new",
                            js({IMAGE_PIXELS: PIXELS, IMAGE_WIDTH: WIDTH, IMAGE_HEIGHT: HEIGHT})),
        "from a file": invoke(page, "plugin:image|from_path", js({IMAGE_PATH: str(launched[3])})),
    }
    for how, (state, rid) in made.items():
        assert state == "fulfilled" and isinstance(rid, int), (how, state, rid)
    assert len({rid for _, rid in made.values()}) == 3, f"the images share ids: {made}"

    for how, (_, rid) in made.items():
        assert image_call(page, "size", rid) == ("fulfilled", {"width": WIDTH, "height": HEIGHT}), how
        assert image_call(page, "rgba", rid) == ("fulfilled", {"Uint8Array": PIXELS}), how

    # Closing one id releases that image only; afterwards every use of it is an error from the
    # image and resource handlers, not a crash and not another image.
    closed = made["from PNG bytes"][1]
    assert invoke(page, "plugin:resources|close", js({RID: closed})) == ("fulfilled", None)
    for command in ("plugin:image|size", "plugin:image|rgba", "plugin:resources|close"):
        state, text = invoke(page, command, js({RID: closed}))
        assert state == "rejected" and isinstance(text, str) and str(closed) in text, (command, text)
        assert text not in {f"Command {command} not allowed by ACL", f"Command {command} not found"}, text
    assert image_call(page, "size", made["from RGBA"][1]) == ("fulfilled", {"width": WIDTH, "height": HEIGHT})
    assert launched[0].is_running()
