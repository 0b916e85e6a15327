"""Native menus built by page script, driven with the real pointer and keyboard.

A pop-up is a window of its own on the X display: the tests find it as the visible window that was not
there before, click its rows with the pointer, and read what it shows from the screen. Page script
hears chosen items through window.__HULL__.menu.onChosen, which records them in `chosen`.
"""

from __future__ import annotations

import json
import subprocess
import time
from pathlib import Path

import pytest

from fixtures.module_app import open_shell_page, outcome
from fixtures.number_page import STAGE, NumberPage
from harness import Geometry, image_pixel, wait_until
from lifecycle import drag_and_save, open_page

# Rows of the same kind, so every row of a pop-up is equally high.
ROWS = ["first", "second", "third"]


def build(page, source: str):
    """Runs `source` (the body of an async function with `m` as the menu interface) in the page and
    returns what it returns; a rejection fails the test with its text."""
    kind, value = outcome(page, "(async () => { const m = window.__HULL__.menu; " + source + " })()")
    assert kind == "fulfilled", value
    return value


def listen(page) -> None:
    build(page, "window.chosen = []; await m.onChosen(id => window.chosen.push(id));")


def chosen(page) -> list:
    return page.evaluate("window.chosen")


def geometry_of(display, wid: int) -> Geometry:
    out = display.run("xdotool", "getwindowgeometry", "--shell", str(wid))
    fields = dict(line.split("=", 1) for line in out.split())
    return Geometry(int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"]))


def on_screen(geometry: Geometry) -> bool:
    # GTK keeps small helper windows mapped off screen (at -100, -100); a menu is on the screen.
    return geometry.x >= 0 and geometry.y >= 0 and geometry.width > 20 and geometry.height > 10


def new_window(display, before: set[int]) -> tuple[int, Geometry]:
    """The visible window on the screen that appeared since `before`, once it has, with its geometry."""
    def appeared():
        for wid, _ in display.visible_windows():
            if wid not in before and on_screen(geometry := geometry_of(display, wid)):
                return wid, geometry
        return None
    return wait_until(appeared, 10, "a menu window on the display")


def webview_position(page) -> dict:
    """Where the shell says the page's web view sits in its window."""
    kind, value = outcome(page, "window.__HULL__.core.invoke('plugin:webview|webview_position')")
    assert kind == "fulfilled", value
    return value


def windows(display) -> set[int]:
    return {wid for wid, _ in display.visible_windows()}


def row_centre(menu: Geometry, row: int, rows: int) -> tuple[int, int]:
    return menu.x + menu.width // 3, menu.y + round(menu.height * (row + 0.5) / rows)


def click_on_screen(app, x: int, y: int) -> None:
    pointer = app.pointer()
    pointer.move_on_screen(x, y)
    pointer.down()
    pointer.up()


def popup(app, page, items_source: str, at=(100, 100)) -> tuple[int, Geometry]:
    """Builds a menu of the items `items_source` (a list of `m.new` calls) and pops it up at `at` of the
    page; returns its window."""
    before = windows(app.display)
    build(page, f"const items = await Promise.all({items_source}); "
                "const menu = await m.new('menu', {items: items.map(i => i[0])}); "
                "window.menuRids = items.map(i => i[0]); "
                f"await m.popup(menu[0], {json.dumps({'x': at[0], 'y': at[1]})});")
    return new_window(app.display, before)


def normal_rows(**options) -> str:
    return "[" + ", ".join(
        f"m.new('normal', {json.dumps({'id': row, 'text': row.title(), **options.get(row, {})})})"
        for row in ROWS) + "]"


def test_a_popup_is_a_native_menu_whose_chosen_item_reaches_the_page(vorn):
    app = vorn()
    page = open_shell_page(app)
    listen(page)
    window = app.geometry()
    menu_wid, menu = popup(app, page, normal_rows(second={"enabled": False}))
    assert menu_wid != app.window()
    # Opened where the page asked, in the page's coordinates.
    assert abs(menu.x - (window.x + 100)) <= 2 and abs(menu.y - (window.y + 100)) <= 2, (menu, window)

    # A disabled row takes no click and tells the page nothing; the menu stays open.
    click_on_screen(app, *row_centre(menu, 1, len(ROWS)))
    time.sleep(0.5)
    assert chosen(page) == []
    assert menu_wid in windows(app.display)

    click_on_screen(app, *row_centre(menu, 2, len(ROWS)))
    wait_until(lambda: chosen(page), 10, "the chosen item's id in the page", check=lambda ids: ids == ["third"])
    wait_until(lambda: menu_wid not in windows(app.display), 10, "the menu to close")
    assert app.is_running()


def test_changes_show_on_the_open_menu(vorn, tmp_path: Path):
    app = vorn()
    page = open_shell_page(app)
    listen(page)
    _, menu = popup(app, page, "[m.new('check', {id: 'mark', text: 'Mark', checked: true}), "
                               "m.new('check', {id: 'other', text: 'Other'})]")
    rids = page.evaluate("window.menuRids")

    def shot(name: str) -> Path:
        return app.display.screenshot(tmp_path / f"{name}.png", crop=menu)

    def row_pixels(path: Path, row: int) -> list:
        y = round(menu.height * (row + 0.5) / 2)
        # The mark's column, left of the labels.
        return [image_pixel(path, x, y) for x in range(0, 26, 2)]

    checked = shot("checked")
    build(page, f"await m.setChecked({rids[0]}, false);")
    unchecked = wait_until(lambda: shot("unchecked"), 10, "the mark to go from the open menu",
                           check=lambda path: row_pixels(path, 0) != row_pixels(checked, 0))
    # The mark's row now looks like the unchecked row below it.
    assert row_pixels(unchecked, 0) == row_pixels(unchecked, 1)
    assert build(page, f"return m.isChecked({rids[0]});") is False

    # A longer text widens the open menu.
    build(page, f"await m.setText({rids[1]}, 'A much longer label than any other row');")
    wait_until(lambda: new_width(app, menu), 10, "the open menu to widen", check=lambda width: width > menu.width)

    # Clicking the check item turns its mark over, in the tree too, and tells the page.
    click_on_screen(app, *row_centre(menu, 0, 2))
    wait_until(lambda: chosen(page), 10, "the chosen check item in the page", check=lambda ids: ids == ["mark"])
    assert build(page, f"return m.isChecked({rids[0]});") is True


def new_width(app, menu: Geometry) -> int:
    # The pop-up is the visible window at the menu's top left corner.
    for wid, _ in app.display.visible_windows():
        geometry = geometry_of(app.display, wid)
        if (geometry.x, geometry.y) == (menu.x, menu.y) and wid != app.window():
            return geometry.width
    return 0


def test_a_window_menu_bar_sits_above_the_page_and_answers_its_accelerators(vorn):
    app = vorn()
    page = open_shell_page(app)
    listen(page)
    window = app.geometry()
    assert page.evaluate("[innerWidth, innerHeight]") == [window.width, window.height]
    build(page, "const go = await m.new('normal', {id: 'go', text: '_Go', accelerator: 'Ctrl+Shift+K'}); "
                "const sub = await m.new('submenu', {text: '_Actions', items: [go[0]]}); "
                "const bar = await m.new('menu', {items: [sub[0]]}); "
                "window.bar = bar[0]; await m.setAsWindowMenu(bar[0]);")
    # The page keeps the whole width and the rest of the height.
    size = wait_until(lambda: page.evaluate("[innerWidth, innerHeight]"), 10, "the page to make room",
                      check=lambda wh: wh[1] < window.height)
    bar_height = window.height - size[1]
    assert size[0] == window.width and 10 <= bar_height <= 60, size
    assert app.geometry() == window
    assert webview_position(page) == {"x": 0, "y": bar_height}

    # The bar is a real menu bar: a click on its entry opens the submenu, whose item reaches the page.
    before = windows(app.display)
    app.pointer().click(20, bar_height // 2)
    _, submenu = new_window(app.display, before)
    click_on_screen(app, *row_centre(submenu, 0, 1))
    wait_until(lambda: chosen(page), 10, "the submenu item in the page", check=lambda ids: ids == ["go"])

    # Its accelerator works while the window has the focus.
    app.display.run("xdotool", "windowactivate", "--sync", str(app.window()))
    app.display.run("xdotool", "key", "--clearmodifiers", "ctrl+shift+k")
    wait_until(lambda: chosen(page), 10, "the accelerator's item in the page", check=lambda ids: ids == ["go", "go"])

    # Taken away, the page has the whole window again.
    build(page, "await m.setAsWindowMenu(null);")
    wait_until(lambda: page.evaluate("innerHeight"), 10, "the page to fill the window",
               check=lambda height: height == window.height)
    assert webview_position(page) == {"x": 0, "y": 0}


def test_a_predefined_quit_item_ends_vorn_with_status_0_and_the_bound_kept(vorn):
    app = vorn()
    page = open_page(app)
    saved = drag_and_save(app, page, dy=-60)
    _, menu = popup(app, page, "[m.new('predefined', {item: 'quit'})]")
    click_on_screen(app, *row_centre(menu, 0, 1))
    assert app.wait_exit(timeout=30) == 0
    app.wait_all_gone(timeout=15)
    assert open_page(vorn()).evaluate("currentMaxRange") == saved


def test_bad_menu_calls_get_clear_errors_and_vorn_keeps_running(vorn):
    app = vorn()
    page = open_shell_page(app)
    call = "window.__HULL__.core.invoke"
    cases = {
        f"{call}('plugin:menu|popup', {{rid: 999}})":
            "invalid args `rid` for command `popup`: there is no resource with id 999",
        "window.__HULL__.menu.new('menu').then(r => window.__HULL__.menu.popup(r[0], undefined, 'ghost'))":
            "invalid args `rid` for command `popup`: the menu has no items to show",
        "window.__HULL__.menu.new('normal', {text: 'x'}).then(item => window.__HULL__.menu.new('menu', "
        "{items: [item[0]]}).then(menu => window.__HULL__.menu.popup(menu[0], undefined, 'ghost')))":
            "invalid args `window` for command `popup`: there is no window `ghost`",
        "window.__HULL__.menu.new('normal', {accelerator: 'Ctrl+Nope'})":
            "invalid args `options` for command `new`: `Nope` in \"Ctrl+Nope\" is not a key: write a letter, "
            "a digit, a punctuation mark, F1 to F24 or a key name such as Enter or PageUp",
        "window.__HULL__.menu.new('icon', {icon: [1, 2, 3]})":
            None,  # the desktop's image library words this one
    }
    for source, expected in cases.items():
        kind, value = outcome(page, source)
        assert kind == "rejected", (source, value)
        if expected is None:
            assert value.startswith("invalid args `options` for command `new`: the icon cannot be read: "), value
        else:
            assert value == expected, source
    assert app.is_running()


def choose(app, page, item: str) -> None:
    """Pops up a menu holding only the predefined `item` and clicks it with the pointer."""
    menu_wid, menu = popup(app, page, f"[m.new('predefined', {{item: {item!r}}})]")
    click_on_screen(app, *row_centre(menu, 0, 1))
    wait_until(lambda: menu_wid not in windows(app.display), 10, f"the {item} menu to close")


def field(page) -> list:
    return page.evaluate("(f => [f.value, f.selectionStart, f.selectionEnd])(document.getElementById('field'))")


def test_predefined_edit_items_act_on_the_focused_field_and_tell_the_page_nothing(vorn):
    app = vorn()
    page = open_shell_page(app)
    listen(page)
    page.evaluate("(() => { const f = document.createElement('textarea'); f.id = 'field'; "
                  "f.value = 'native menus'; document.body.append(f); f.focus(); f.setSelectionRange(0, 0); })()")

    choose(app, page, "select_all")
    wait_until(lambda: field(page), 10, "the whole field selected", check=lambda f: f == ["native menus", 0, 12])
    choose(app, page, "copy")
    wait_until(lambda: app.display.run("xclip", "-o", "-selection", "clipboard", check=False), 10,
               "the field's text on the X clipboard", check=lambda text: text == "native menus")
    choose(app, page, "cut")
    wait_until(lambda: field(page)[0], 10, "the field emptied by cut", check=lambda text: text == "")
    choose(app, page, "paste")
    wait_until(lambda: field(page)[0], 10, "the text pasted back", check=lambda text: text == "native menus")
    choose(app, page, "undo")
    wait_until(lambda: field(page)[0], 10, "the paste undone", check=lambda text: text == "")
    choose(app, page, "redo")
    wait_until(lambda: field(page)[0], 10, "the paste redone", check=lambda text: text == "native menus")
    assert chosen(page) == []


def test_predefined_window_items_maximise_minimise_show_about_and_close(vorn):
    app = vorn()
    page = open_shell_page(app)
    window = app.geometry()

    choose(app, page, "maximize")
    wait_until(lambda: app.net_wm_state(), 20, "the window maximised",
               check=lambda state: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= state)
    choose(app, page, "maximize")
    wait_until(app.geometry, 20, "the window restored", check=lambda g: (g.width, g.height) == (1000, 700))

    # The about dialog names the product as the package does.
    choose(app, page, "about")
    about = wait_until(lambda: next((wid for wid, name in app.display.visible_windows() if name == "About vorn"), None),
                       10, "the about dialog")
    # Escape answers the dialog, which then hides.
    app.display.run("xdotool", "windowactivate", "--sync", str(about))
    app.display.run("xdotool", "key", "Escape")
    wait_until(lambda: windows(app.display), 10, "the about dialog to go", check=lambda shown: about not in shown)

    choose(app, page, "minimize")
    wait_until(lambda: (app.map_state(), "HIDDEN" in app.net_wm_state()), 20, "the window iconified",
               check=lambda seen: seen == ("IsUnMapped", True))
    app.display.run("xdotool", "windowactivate", "--sync", str(app.window()))
    wait_until(app.map_state, 20, "the window shown again", check=lambda state: state == "IsViewable")
    assert (app.geometry().width, app.geometry().height) == (window.width, window.height)

    choose(app, page, "close_window")
    assert app.wait_exit(timeout=30) == 0


ROWS_READER = Path(__file__).parent / "fixtures" / "atspi_menu_rows.py"
# Enough rows that the shell builds them over many turns of its main loop, few enough to read them all
# through AT-SPI in a few seconds.
LONG = 3000
# What a reader sees of the rows the test inserts: a submenu of one row, and a plain item.
INSERTED = {"nested": ["Nested", "menu", 1, True], "plain": ["Plain", "menu item", 0, True]}


def menu_rows(app, entry: str) -> list | None:
    """The rows of the submenu of the window menu bar's entry `entry`, as a screen reader reads them:
    [text, role, rows of its own submenu, sensitive] each."""
    done = subprocess.run(["/usr/bin/python3", str(ROWS_READER), entry], env=app.environment(),
                          capture_output=True, text=True, timeout=120, check=True)
    return json.loads(done.stdout)


def test_a_long_submenu_of_the_bar_gains_every_row_in_order_and_follows_changes_sent_meanwhile(vorn, tmp_path: Path):
    app = vorn(env={"NO_AT_BRIDGE": "0"})
    page = open_shell_page(app)
    listen(page)
    # The changes are sent with the append, without waiting for it: they reach the shell while most of
    # the rows are still to be built, rows built already and rows not built yet alike.
    changes = [("remove_at", 0), ("remove_at", LONG - 3), ("insert", "nested", 1000), ("insert", "plain", LONG - 10),
               ("set_text", 5, "Renamed early"), ("set_text", LONG - 5, "Renamed late"), ("disable", 7)]
    build(page, f"""
        const made = await Promise.all(Array.from({{length: {LONG}}},
            (_, i) => m.new('normal', {{id: 'row' + i, text: 'Row ' + i}})));
        const rids = made.map(([rid]) => rid);
        const [sub] = await m.new('submenu', {{text: 'Many'}});
        const [bar] = await m.new('menu', {{items: [sub]}});
        await m.setAsWindowMenu(bar);
        const [inner] = await m.new('normal', {{id: 'inner', text: 'Inner'}});
        const added = {{
            nested: (await m.new('submenu', {{id: 'nested', text: 'Nested', items: [inner]}}))[0],
            plain: (await m.new('normal', {{id: 'plain', text: 'Plain'}}))[0],
        }};
        const sent = [m.append(sub, rids)];
        for (const [kind, a, b] of {json.dumps(changes)}) {{
            if (kind === 'remove_at') sent.push(m.removeAt(sub, a));
            if (kind === 'insert') sent.push(m.insert(sub, [added[a]], b));
            if (kind === 'set_text') sent.push(m.setText(rids[a], b));
            if (kind === 'disable') sent.push(m.setEnabled(rids[a], false));
        }}
        await Promise.all(sent);
    """)
    ids = [f"row{i}" for i in range(LONG)]
    expected = [[f"Row {i}", "menu item", 0, True] for i in range(LONG)]
    by_row = {i: row for i, row in enumerate(expected)}
    for kind, *args in changes:
        if kind == "remove_at":
            del expected[args[0]], ids[args[0]]
        elif kind == "insert":
            ids.insert(args[1], args[0])
            expected.insert(args[1], INSERTED[args[0]])
        elif kind == "set_text":
            by_row[args[0]][0] = args[1]
        else:
            by_row[args[0]][3] = False
    wait_until(lambda: first_difference(menu_rows(app, "Many"), expected), 60,
               f"the {len(expected)} rows of the long submenu, in order", check=lambda difference: difference is None)

    # Still a menu to use: the bar's entry opens it, a click on its third row reaches the page, and the
    # keyboard's End and Enter choose its last.
    before = windows(app.display)
    app.pointer().click(20, 10)
    _, submenu = new_window(app.display, before)
    third = wait_until(lambda: text_rows(app.display.screenshot(tmp_path / "open.png", crop=submenu)), 10,
                       "the open submenu's rows on the screen", check=lambda rows: len(rows) >= 3)[2]
    click_on_screen(app, submenu.x + submenu.width // 3, submenu.y + third)
    wait_until(lambda: chosen(page), 10, "the third row's id in the page", check=lambda seen: seen == [ids[2]])
    app.pointer().click(20, 10)
    new_window(app.display, before)
    app.pointer().key("End", "Return")
    wait_until(lambda: chosen(page), 10, "the last row's id in the page", check=lambda seen: seen == [ids[2], ids[-1]])


def first_difference(rows: list | None, expected: list) -> str | None:
    """None when `rows` are `expected`, else where they first differ, in a few words."""
    if rows == expected:
        return None
    if rows is None:
        return "no menu bar entry of that name"
    at = next((i for i, (seen, wanted) in enumerate(zip(rows, expected)) if seen != wanted),
              min(len(rows), len(expected)))
    return (f"{len(rows)} rows; row {at} is {rows[at] if at < len(rows) else 'missing'}, "
            f"not {expected[at] if at < len(expected) else 'there'}")


def text_rows(path: Path, depth: int = 200) -> list[int]:
    """The middle heights of the lines of dark text in the top `depth` pixels of a screenshot of a menu."""
    gray = subprocess.run(["convert", str(path), "-crop", f"x{depth}+0+0", "+repage", "-colorspace", "gray",
                           "-depth", "8", "pgm:-"], capture_output=True, check=True).stdout
    magic, width, height, _, pixels = gray.split(maxsplit=4)
    assert magic == b"P5", magic
    width, height = int(width), int(height)
    rows, start = [], None
    for y in range(height + 1):
        dark = y < height and min(pixels[y * width:(y + 1) * width]) < 100
        if dark and start is None:
            start = y
        elif not dark and start is not None:
            rows.append((start + y) // 2)
            start = None
    return rows


# Rows enough that the shell is still building them for many turns of its main loop after the call
# that added them has answered, so whatever the page sends next meets a menu half built.
HUGE = 20000


def bar_with_rows(page, entry: str, rows: int) -> None:
    """Sets a window menu bar whose one entry, `entry`, opens the empty submenu `sub`, and makes `rows`
    plain items for it, `rids` (ids row0, row1... with texts Row 0, Row 1...), all in the page."""
    build(page, f"""
        window.rids = (await Promise.all(Array.from({{length: {rows}}},
            (_, i) => m.new('normal', {{id: 'row' + i, text: 'Row ' + i}})))).map(([rid]) => rid);
        [window.sub] = await m.new('submenu', {{text: {json.dumps(entry)}}});
        [window.bar] = await m.new('menu', {{items: [sub]}});
        await m.setAsWindowMenu(bar);
    """)


def plain_rows(rows: int) -> list:
    return [[f"Row {i}", "menu item", 0, True] for i in range(rows)]


def close_id(rid: str) -> str:
    return f"window.__HULL__.core.invoke('plugin:resources|close', {{rid: {rid}}})"


def toolkit_faults(app) -> list[str]:
    """The lines of vorn's standard error where GLib or GTK caught a bad object or a failed check: how
    rows built into a menu that is gone show when they do not crash."""
    return [line for line in app.stderr_text().splitlines()
            if line.startswith(f"({app.binary.name}:") and ("CRITICAL" in line or "GObject-WARNING" in line)]


# Ways a long menu goes while its rows are still being built: what the page sends right after the rows,
# without waiting for them.
GONE_MID_BUILD = {
    "submenu taken out of the bar": "m.remove(bar, sub)",
    "bar replaced": "m.new('menu').then(([other]) => m.setAsWindowMenu(other))",
    # The widgets then hold the last references to the menus.
    "ids closed, then the bar taken away": f"{close_id('sub')}, {close_id('bar')}, m.setAsWindowMenu(null)",
    "page reloaded": "location.reload()",
}


@pytest.mark.parametrize("ending", [*GONE_MID_BUILD, "pop-up closed with Escape"])
def test_a_long_menu_gone_while_its_rows_are_built_leaves_vorn_drawing_and_building_new_menus(vorn, ending):
    app = vorn(env={"NO_AT_BRIDGE": "0"})
    numbers = NumberPage.open(app)
    page = numbers.inspector
    bar_with_rows(page, "Many", HUGE)
    if ending in GONE_MID_BUILD:
        page.events.clear()
        # Sent in one go, not awaited: a reload would leave an awaited answer nowhere to go.
        page.evaluate(f"(m => {{ window.sent = Promise.all([m.append(sub, rids), {GONE_MID_BUILD[ending]}]); }})"
                      "(window.__HULL__.menu)")
        if ending == "page reloaded":
            page.wait_event("Page.loadEventFired", timeout=30)
        else:
            build(page, "await window.sent;")
    else:
        before = windows(app.display)
        build(page, "const [menu] = await m.new('menu', {items: rids}); await m.popup(menu, {x: 100, y: 100});")
        menu_wid, _ = new_window(app.display, before)
        app.pointer().key("Escape")
        wait_until(lambda: windows(app.display), 10, "the pop-up to close", check=lambda shown: menu_wid not in shown)

    # vorn still answers the page: a new menu bar shows its rows as a screen reader reads them...
    bar_with_rows(page, "After", 5)
    build(page, "await m.append(sub, rids);")
    wait_until(lambda: menu_rows(app, "After"), 30, "the new submenu's rows", check=lambda rows: rows == plain_rows(5))
    # ...and a click on the page still draws a number.
    numbers.wait("rec.draws.length >= 1")
    drawn = numbers.act(lambda: app.pointer().click(*STAGE))
    assert len(drawn["draws"]) == 1, drawn
    assert app.is_running()
    faults = toolkit_faults(app)
    assert not faults, f"{len(faults)} toolkit complaints, the first: {faults[0]}"
