"""What a hostile page can ask of the native side and what it gets: a clear error, and vorn keeps
running and drawing. The calls come from the real page in the real engine; the pointer is real.

- A chain of submenus as deep as a page cares to make it: refused past the tree's depth limit, and
  what was built walks, shows and goes with a reload without harm.
- A pop-up that cannot take the pointer and keyboard, because another program holds them: the call
  says so, and the menu's accelerators do not linger in the window.
- Calls that wait for a decode, as many and as large as a page cares to send while the workers are
  busy: past the page's limits of waiting calls and waiting bytes they are refused at once, with the
  error that names the limit, and vorn keeps drawing.
- Decodes a page queued and then left: they go with it, and the next page's calls do not wait for
  them.
- One call of menu items longer than a page may hold: refused by its length.
"""

from __future__ import annotations

import json
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

from fixtures.module_app import open_shell_page, outcome
from harness import wait_until

NUMBER = "document.getElementById('number-display').textContent"


def run(page, source: str, timeout: float = 120.0):
    """Runs `source` (the body of an async function with `m` as the menu interface) and returns how
    it settled: ("fulfilled", value) or ("rejected", reason)."""
    return outcome(page, "(async () => { const m = window.__HULL__.menu; " + source + " })()", timeout)


def assert_still_draws(app, page) -> None:
    before = page.evaluate(NUMBER)
    page.evaluate("window.__drawn = 0; new MutationObserver(() => window.__drawn++)"
                  ".observe(document.getElementById('number-display'), "
                  "{childList: true, characterData: true, subtree: true})")
    for _ in range(3):
        app.pointer().click(500, 400)
    page.wait_for("window.__drawn > 0", timeout=10)
    assert app.is_running()
    assert page.evaluate(NUMBER) not in ("", before) or page.evaluate("window.__drawn") > 0


def test_a_deep_chain_of_submenus_is_refused_past_64_levels_and_vorn_keeps_drawing(vorn):
    app = vorn()
    page = open_shell_page(app)
    # The page keeps nesting, each new submenu holding the one before, for as long as it is let.
    kind, value = run(page, textwrap.dedent("""
        let top = (await m.new('normal', {id: 'bottom'}))[0], levels = 1;
        for (; levels < 120000; levels++) {
          try { top = (await m.new('submenu', {id: 'level ' + (levels + 1), items: [top]}))[0]; }
          catch (error) { return {levels, error, top}; }
        }
        return {levels};"""))
    assert kind == "fulfilled", value
    assert value["levels"] == 64
    assert value["error"] == ("invalid args `options` for command `new`: item 0 (`level 64`) would make "
                              "the menu deeper than 64 levels, the most one may have")
    # What was built is there to walk, and its 63 lower levels under a menu make a menu bar of 64.
    kind, found = run(page, f"return await m.get({value['top']}, 'bottom');")
    assert kind == "fulfilled" and found[1] == "normal", found
    kind, shown = run(page, f"const [lower] = await m.get({value['top']}, 'level 63'); "
                            f"await m.remove({value['top']}, lower); "
                            "const [bar] = await m.new('menu', {items: [lower]}); "
                            "await m.setAsWindowMenu(bar); return (await m.items(bar)).length;")
    assert (kind, shown) == ("fulfilled", 1)
    # Then the page goes, and what it made with it.
    page.reload()
    page = open_shell_page(app)
    assert_still_draws(app, page)


# A second X client that holds the pointer and keyboard until its standard input closes.
GRABBER = textwrap.dedent("""
    import ctypes, sys
    x = ctypes.CDLL('libX11.so.6')
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                               ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x.XOpenDisplay(None)
    root = x.XDefaultRootWindow(display)
    pointer = x.XGrabPointer(display, root, 0, 0x4 | 0x8, 1, 1, 0, 0, 0)
    keyboard = x.XGrabKeyboard(display, root, 0, 1, 1, 0)
    x.XSync(display, 0)
    print(pointer, keyboard, flush=True)
    sys.stdin.read()
""")


def test_a_popup_that_cannot_take_the_pointer_says_so_and_leaves_no_accelerators(vorn):
    app = vorn()
    page = open_shell_page(app)
    kind, value = run(page, "window.chosen = []; await m.onChosen(id => window.chosen.push(id)); "
                            "const [item] = await m.new('normal', {id: 'keyed', text: 'Keyed', "
                            "accelerator: 'Ctrl+K'}); const [menu] = await m.new('menu', {items: [item]}); "
                            "window.menuRid = menu; return menu;")
    assert kind == "fulfilled", value

    grabber = subprocess.Popen([sys.executable, "-c", GRABBER], env=app.display.env(), stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
    try:
        assert grabber.stdout.readline().split() == ["0", "0"]  # both grabs succeeded
        kind, error = run(page, "return await m.popup(window.menuRid, {x: 100, y: 100});")
        assert (kind, error) == ("rejected", "invalid args `window` for command `popup`: the menu could not "
                                 "take the pointer and keyboard, which another program holds; it was not shown")
    finally:
        grabber.stdin.close()
        grabber.wait(10)

    # The menu that never opened answers no key. A click after the key is handled after it, so once
    # the click has drawn, the key has had its chance.
    app.display.run("xdotool", "key", "--clearmodifiers", "ctrl+k")
    assert_still_draws(app, page)
    assert page.evaluate("window.chosen") == []
    # The same item on the window's menu bar does answer the key.
    kind, value = run(page, "await m.setAsWindowMenu(window.menuRid); return null;")
    assert kind == "fulfilled", value
    app.pointer().click(500, 400)
    app.display.run("xdotool", "key", "--clearmodifiers", "ctrl+k")
    wait_until(lambda: page.evaluate("window.chosen.length") > 0, 10, "the menu bar's accelerator chosen")
    assert page.evaluate("window.chosen") == ["keyed"]


def write_png(path: Path, width: int, height: int) -> None:
    gi = pytest.importorskip("gi")
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    pixbuf = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, width, height)
    pixbuf.fill(0x3366_99ff)
    pixbuf.savev(str(path), "png", [], [])


WAITING_CALLS = 256
WAITING_CALLS_ERROR = (f"the page has {WAITING_CALLS} calls waiting for their answers already, the most one "
                       "page may have waiting; wait for some to be answered")


def test_calls_that_wait_are_refused_past_the_page_limits_and_vorn_keeps_drawing(vorn, tmp_path: Path):
    app = vorn()
    page = open_shell_page(app)
    big = tmp_path / "big.png"
    write_png(big, 8192, 8192)
    # Two large decodes keep both workers busy for seconds. Behind them the page sends three encoded
    # images of 48 MiB and then 300 reads of files that are not there, without waiting for any answer.
    kind, value = run(page, textwrap.dedent(f"""
        const core = window.__HULL__.core;
        const settle = p => p.then(v => ['ok', v], e => ['error', String(e)]);
        const slow = [0, 1].map(() => settle(core.invoke('plugin:image|from_path', {{path: {json.dumps(str(big))}}})));
        const bytes = [0, 1, 2].map(() => settle(core.invoke('plugin:image|from_bytes', new Uint8Array(48 << 20))));
        const reads = [];
        for (let i = 0; i < 300; i++)
          reads.push(settle(core.invoke('plugin:image|from_path', {{path: '/nothing/here/' + i + '.png'}})));
        const answers = {{slow: await Promise.all(slow), bytes: await Promise.all(bytes),
                          reads: await Promise.all(reads)}};
        for (const [kind, rid] of answers.slow)
          if (kind === 'ok') await core.invoke('plugin:resources|close', {{rid}});
        return answers;"""))
    assert kind == "fulfilled", value
    assert [kind for kind, _ in value["slow"]] == ["ok", "ok"], value["slow"]
    # Two encoded images of 48 MiB wait; a third would pass the 128 MiB a page may have waiting.
    not_an_image = "invalid args `bytes` for command `from_bytes`: not an image that can be read"
    assert [answer.startswith(not_an_image) for _, answer in value["bytes"][:2]] == [True, True], value["bytes"]
    assert value["bytes"][2] == ["error", "invalid args `bytes` for command `from_bytes`: the page's calls that "
                                 f"wait for their answers hold {96 << 20} bytes already; {48 << 20} more would pass "
                                 "the 128 MiB one page may have waiting; wait for some to be answered"]
    # Of the reads, those that find 256 calls waiting are refused at once: 2 decodes, 2 images and
    # 252 reads wait.
    refused = [i for i, (_, answer) in enumerate(value["reads"]) if answer == WAITING_CALLS_ERROR]
    assert refused == list(range(WAITING_CALLS - 4, 300)), [answer for _, answer in value["reads"][250:254]]
    assert value["reads"][0] == ["error", "invalid args `path` for command `from_path`: there is no file at "
                                 "`/nothing/here/0.png`"]
    # What waited has been answered: the page may send as many again.
    kind, value = run(page, "return await Promise.all(Array.from({length: 20}, (_, i) => window.__HULL__.core"
                            ".invoke('plugin:image|from_path', {path: '/nothing/' + i}).catch(e => String(e))));")
    assert kind == "fulfilled" and WAITING_CALLS_ERROR not in value, value
    assert_still_draws(app, page)


def test_decodes_a_page_queued_go_with_it_and_do_not_hold_up_the_next_page(vorn, tmp_path: Path):
    app = vorn()
    page = open_shell_page(app)
    big = tmp_path / "big.png"
    small = tmp_path / "small.png"
    write_png(big, 6144, 6144)
    write_png(small, 2, 2)
    decode = f"window.__HULL__.core.invoke('plugin:image|from_path', {{path: {json.dumps(str(big))}}})"
    # How long one large decode takes here, alone.
    kind, alone = run(page, f"const t = performance.now(); const rid = await {decode}; "
                            "await window.__HULL__.core.invoke('plugin:resources|close', {rid}); "
                            "return performance.now() - t;")
    assert kind == "fulfilled", alone
    # Ten large decodes: two start, eight wait. Then the page goes.
    page.evaluate(f"for (let i = 0; i < 10; i++) {decode}.catch(() => {{}}); true")
    page.reload()
    page = open_shell_page(app)
    # The next page's small image waits for the two decodes under way at most, not for the eight
    # that the page before left waiting, which would take four times as long again (nine times one
    # decode before they were dropped, measured).
    kind, waited = run(page, "const t = performance.now(); await window.__HULL__.core.invoke("
                             f"'plugin:image|from_path', {{path: {json.dumps(str(small))}}}); "
                             "return performance.now() - t;")
    assert kind == "fulfilled", waited
    assert waited < 3 * alone, f"the small image waited {waited:.0f} ms; one large decode takes {alone:.0f} ms"
    assert_still_draws(app, page)


def test_one_call_of_more_menu_items_than_a_page_may_hold_is_refused_by_its_length(vorn):
    app = vorn()
    page = open_shell_page(app)
    kind, value = run(page, "const [menu] = await m.new('menu'); const [item] = await m.new('normal'); "
                            "return await m.append(menu, new Array(65537).fill(item));")
    assert (kind, value) == ("rejected", "invalid args `items` for command `append`: holds 65537 items, more "
                             "than the 65536 one call may carry")
    # A call within the limit is looked at item by item as before.
    kind, value = run(page, "const [menu] = await m.new('menu'); const [item] = await m.new('normal', {id: 'x'}); "
                            "return await m.append(menu, new Array(65536).fill(item));")
    assert (kind, value) == ("rejected", "invalid args `items` for command `append`: item 1 (`x`) is listed twice")
    assert_still_draws(app, page)
