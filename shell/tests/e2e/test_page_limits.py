"""What a hostile page can ask of the native side and what it gets: a clear error, and vorn keeps
running and drawing. The calls come from the real page in the real engine; the pointer is real.

- A chain of submenus as deep as a page cares to make it: refused past the tree's depth limit, and
  what was built walks, shows and goes with a reload without harm.
- A pop-up that cannot take the pointer and keyboard, because another program holds them: the call
  says so, and the menu's accelerators do not linger in the window.
"""

from __future__ import annotations

import subprocess
import sys
import textwrap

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
