"""The window vorn opens and the page it hosts, checked on the real executable.

Covers what start-up promises (a frameless 1000 x 700 window titled Vorn with its icon, exit status 0
when it closes, 101 when it cannot be created) and how the page is hosted (its origin, the shell's
scripts ahead of the page's own, the two response headers, storage that outlives a restart).
"""

from __future__ import annotations

import hashlib
import os
import re
import sqlite3
import subprocess
from pathlib import Path

import pytest

from harness import SYSTEM_PATH, wait_until

REPO = Path(__file__).resolve().parents[3]
PAGE = REPO / "page" / "index.html"
FONT = REPO / "page" / "Rubik-Light.woff2"
ICON = REPO / "icons" / "icon.png"
ORIGIN = "hull://localhost"
DATA_FOLDER = "org.vorn.vorn"


def on_own_page(url: str) -> bool:
    return url.startswith(ORIGIN + "/")


def open_page(app):
    """The inspector of app's page, once the page has loaded and detected the shell."""
    page = app.inspector(page_filter=on_own_page)
    page.wait_for("document.readyState === 'complete' && document.body.classList.contains('is-shell')",
                  timeout=30)
    return page


def close_from_page(page) -> None:
    """Sends the close command from page script. The call is made a moment after this evaluation
    returns: answering it and the window going away would otherwise race the inspector's reply."""
    page.evaluate("setTimeout(() => __HULL__.window.getCurrentWindow().close(), 100), true")


def icon_from_window(app) -> dict[tuple[int, int], list[int]]:
    """_NET_WM_ICON as {(width, height): ARGB cardinals}, read as raw numbers rather than xprop's
    ASCII rendering of the picture."""
    out = app.display.run("xprop", "-id", str(app.window()), "-notype", "-len", "1000000", "-f", "_NET_WM_ICON", "32c",
                          "_NET_WM_ICON", timeout=30)
    numbers = [int(n) for n in re.findall(r"\d+", out.partition("=")[2])]
    icons = {}
    while len(numbers) >= 2:
        width, height = numbers[0], numbers[1]
        icons[(width, height)] = numbers[2:2 + width * height]
        numbers = numbers[2 + width * height:]
    return icons


def icon_from_file() -> list[int]:
    """icons/icon.png as ARGB cardinals in _NET_WM_ICON's layout."""
    rgba = subprocess.run(["convert", str(ICON), "-depth", "8", "rgba:-"], capture_output=True,
                          check=True, env={"PATH": SYSTEM_PATH}).stdout
    return [(a << 24) | (r << 16) | (g << 8) | b
            for r, g, b, a in zip(rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4])]


def app_is_active(app) -> bool:
    # Some managers list a second window after the active one; the first is the active window.
    active = re.search(r"0x[0-9a-fA-F]+", app.display.xprop_root("_NET_ACTIVE_WINDOW") or "")
    return active is not None and int(active.group(0), 16) == app.window()


def test_window_is_frameless_focused_and_carries_title_and_icon(vorn):
    app = vorn()
    wid = app.window()
    open_page(app)

    geometry = app.geometry()
    assert (geometry.width, geometry.height) == (1000, 700), geometry
    flags, _, decorations, _, _ = app.motif_hints()
    assert flags & 2 and decorations == 0, f"expected Motif hints asking for no frame: {app.motif_hints()}"
    assert app.frame_extents() in (None, (0, 0, 0, 0)), app.frame_extents()
    assert app.wm_name() == "Vorn"
    assert app.map_state() == "IsViewable"
    assert app_is_active(app), \
        f"expected window {wid:#x} to be the active one: {app.display.xprop_root('_NET_ACTIVE_WINDOW')}"
    # Not maximised, fullscreen, on top, below, sticky or kept off the taskbar. Some managers mark
    # the focused window as such in the same list.
    assert app.net_wm_state() <= {"FOCUSED"}, app.net_wm_state()

    icons = icon_from_window(app)
    assert list(icons) == [(256, 256)], f"expected one 256x256 icon, saw sizes {list(icons)}"
    assert icons[(256, 256)] == icon_from_file(), "the window icon differs from icons/icon.png"


# Runs in every new document ahead of the shell's scripts (see the test) and notes what exists at two
# moments: when it runs, and when the page's own script makes its first DOM lookup.
PROBE_BOOTSTRAP = r"""
(() => {
  const present = () => ({
    hull: typeof window.__HULL__,
    internals: typeof window.__HULL_INTERNALS__,
    marker: window.__HULL_SHELL__ === true,
  });
  const probe = { early: present(), document: Math.random() };
  window.__probe = probe;
  const lookUp = Document.prototype.getElementById;
  Document.prototype.getElementById = function (id) {
    if (id === 'number-display' && !probe.pageScript) {
      const script = document.currentScript;
      probe.pageScript = Object.assign(present(), {
        inline: Boolean(script && !script.src && script.textContent.includes('vorn_max_range')),
      });
    }
    return lookUp.call(this, id);
  };
})();
"""


def test_page_comes_from_the_shell_origin_after_the_shell_scripts(vorn):
    app = vorn()
    page = open_page(app)
    assert page.evaluate("location.href") == ORIGIN + "/"
    bar = page.evaluate("(s => [s.display, s.height])(getComputedStyle(document.getElementById('title-bar')))")
    assert bar == ["flex", "32px"], bar
    marker = page.evaluate("(d => d && [d.value, d.writable, d.configurable])"
                           "(Object.getOwnPropertyDescriptor(window, '__HULL_SHELL__'))")
    assert marker == [True, False, False], marker

    page.set_bootstrap_script(PROBE_BOOTSTRAP)
    documents = set()
    for _ in range(2):
        page.reload()
        page.wait_for("document.readyState === 'complete'")
        probe = page.evaluate("window.__probe")
        # The probe itself runs before the shell's scripts, so it proves they ran in this document.
        assert probe["early"] == {"hull": "undefined", "internals": "undefined", "marker": False}, probe
        assert probe["pageScript"] == {"hull": "object", "internals": "object", "marker": True,
                                       "inline": True}, probe
        assert page.evaluate("document.body.classList.contains('is-shell')")
        documents.add(probe["document"])
    assert len(documents) == 2, "both reloads should have made a new document"


def test_responses_carry_exactly_the_origin_and_type_headers(vorn):
    app = vorn()
    page = open_page(app)

    # What the web view itself received for the document and the font it loads.
    page.call("Network.enable")
    page.enable_page_events()
    page.events.clear()
    page.call("Page.reload", {"ignoreCache": True})
    for url, mime in [(ORIGIN + "/", "text/html"), (ORIGIN + "/Rubik-Light.woff2", "application/font-woff")]:
        response = page.wait_event("Network.responseReceived", timeout=30,
                                   predicate=lambda p, url=url: p["response"]["url"] == url)["response"]
        assert (response["status"], response["mimeType"]) == (200, mime), response
        assert response["headers"] == {"Access-Control-Allow-Origin": ORIGIN, "Content-Type": mime}, \
            response["headers"]
    page.call("Network.disable")
    page.wait_for("document.readyState === 'complete'")

    page_sha = hashlib.sha256(PAGE.read_bytes()).hexdigest()
    font_sha = hashlib.sha256(FONT.read_bytes()).hexdigest()
    cases = [
        # path, content type, size, body
        ("/", "text/html", PAGE.stat().st_size, page_sha),
        ("/index.html/", "text/html", PAGE.stat().st_size, page_sha),
        ("/index", "text/html", PAGE.stat().st_size, page_sha),
        ("/Rubik-Light.woff2", "application/font-woff", 55420, font_sha),
        ("/Rubik-Light.woff2?v=2#x", "application/font-woff", 55420, font_sha),
        ("/%52ubik-Light.woff2", "application/font-woff", 55420, font_sha),
        ("/rubik-light.woff2", "text/html", PAGE.stat().st_size, page_sha),
        ("/styles/missing.css", "text/html", PAGE.stat().st_size, page_sha),
    ]
    for path, content_type, size, sha in cases:
        seen = page.evaluate(
            f"fetch({path!r}).then(async r => {{"
            "  const body = await r.arrayBuffer();"
            "  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', body));"
            "  return {status: r.status, headers: [...r.headers], size: body.byteLength,"
            "          sha: Array.from(digest, b => b.toString(16).padStart(2, '0')).join('')};"
            "})", await_promise=True, timeout=20)
        assert seen == {"status": 200, "size": size, "sha": sha,
                        "headers": [["access-control-allow-origin", ORIGIN],
                                    ["content-type", content_type]]}, (path, seen)


def storage_files(root: Path) -> list[Path]:
    return sorted(p for p in root.rglob("*") if p.is_file() and "localstorage" in str(p).lower())


def test_local_storage_outlives_a_restart_in_the_data_folder(vorn, profile):
    token = os.urandom(8).hex()
    first = vorn()
    page = open_page(first)
    page.evaluate(f"localStorage.setItem('e2e-token', {token!r}); localStorage.setItem('vorn_max_range', '4242')")
    close_from_page(page)
    assert first.wait_exit(timeout=30) == 0
    first.wait_all_gone(timeout=30)

    files = storage_files(profile.root)
    data = profile.data / DATA_FOLDER
    assert files and all(data in f.parents for f in files), \
        f"expected the local storage files under {data}, found {files}"
    values = {}
    for database in (f for f in files if f.suffix == ".localstorage"):
        with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as db:
            values.update(db.execute("SELECT key, value FROM ItemTable").fetchall())
    assert values.get("e2e-token", b"").decode("utf-16-le") == token, values

    second = vorn()
    page = open_page(second)
    assert page.evaluate("localStorage.getItem('e2e-token')") == token
    # The page restored the bound it found there.
    assert page.evaluate("[currentMaxRange, document.getElementById('range-max').textContent]") == [4242, "4242"]


def window_facts(app) -> dict:
    page = open_page(app)
    g = app.geometry()
    return {"size": (g.width, g.height), "title": app.wm_name(), "motif": app.motif_hints(),
            "page": page.evaluate("location.href"), "state": app.net_wm_state() - {"FOCUSED"},
            "mapped": app.map_state()}


def test_arguments_change_nothing_and_each_start_has_its_own_window(launch, vorn_binary):
    expected = {"size": (1000, 700), "title": "Vorn", "motif": [2, 0, 0, 0, 0], "page": ORIGIN + "/",
                "state": set(), "mapped": "IsViewable"}
    with_arguments = launch(vorn_binary, args=["--foo", "bar"])
    assert window_facts(with_arguments) == expected
    plain = launch(vorn_binary)
    assert window_facts(plain) == expected
    assert with_arguments.pid != plain.pid and with_arguments.window() != plain.window()

    # The later window is the active one, on top; its own close button ends only its own process.
    wait_until(lambda: app_is_active(plain), 20, "the second window to be the active one")
    page = open_page(plain)
    box = page.evaluate("(r => [r.left, r.top, r.width, r.height])"
                        "(document.getElementById('titlebar-close').getBoundingClientRect())")
    plain.pointer().click(round(box[0] + box[2] / 2), round(box[1] + box[3] / 2))
    assert plain.wait_exit(timeout=30) == 0
    assert with_arguments.is_running() and with_arguments.map_state() == "IsViewable"
    assert open_page(with_arguments).evaluate("__HULL__.core.invoke('plugin:window|title')",
                                              await_promise=True) == "Vorn"


def test_window_creation_failure_exits_101_with_message(launch):
    binary = os.environ.get("VORN_FAULT_WINDOW_BINARY")
    if not binary:
        pytest.skip("VORN_FAULT_WINDOW_BINARY is not set (ctest sets it)")
    app = launch(binary)
    assert app.wait_exit(timeout=60) == 101
    stderr = app.stderr_text()
    assert re.search(r"^Failed to setup app: \S.*$", stderr, re.M), stderr


# What a zoom of the page would change: its size in CSS pixels, its pixel ratio, the pinch scale
# and the number's computed size.
ZOOM_FACTS = ("[innerWidth, innerHeight, devicePixelRatio, visualViewport.scale,"
              " getComputedStyle(document.getElementById('number-display')).fontSize]")


def unzoomed_facts(page) -> list:
    facts = page.evaluate(ZOOM_FACTS)
    assert facts[:4] == [1000, 700, 1, 1], facts
    return facts


def test_keyboard_zoom_shortcuts_leave_the_page_unzoomed(vorn):
    app = vorn()
    page = open_page(app)
    # Modifier keys' own presses are left out: only the shortcuts matter here.
    page.evaluate("window.__keys = []; addEventListener('keydown', e => e.key.length === 1 &&"
                  " __keys.push((e.ctrlKey ? 'ctrl+' : '') + e.key), true); 1")
    before = unzoomed_facts(page)
    app.pointer().key("ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0", "ctrl+plus")
    # The keys reached the page, so a zoom would have had its chance to act.
    keys = page.wait_for("__keys.length >= 5 && __keys", timeout=20)
    assert keys == ["ctrl++", "ctrl+=", "ctrl+-", "ctrl+0", "ctrl++"], keys
    assert page.evaluate(ZOOM_FACTS) == before


def test_ctrl_with_the_wheel_leaves_the_page_unzoomed_and_unchanged(vorn):
    app = vorn()
    page = open_page(app)
    page.evaluate("window.__wheels = []; window.__presses = 0;"
                  " addEventListener('wheel', e => __wheels.push((e.ctrlKey ? 'ctrl+' : '')"
                  " + (e.deltaY < 0 ? 'up' : 'down')), true);"
                  " addEventListener('mousedown', () => __presses++, true); 1")
    numbers = "[display.textContent, currentMaxRange, rangeMaxDisplay.textContent, isDragging]"
    before, shown = unzoomed_facts(page), page.evaluate(numbers)
    pointer = app.pointer()
    pointer.move(500, 300)
    with pointer.keys_held("ctrl"):
        app.display.run("xdotool", "click", "--repeat", "2", "--delay", "80", "4")
        app.display.run("xdotool", "click", "--repeat", "2", "--delay", "80", "5")
        # The steps reached the page with Ctrl held, so a zoom would have had its chance to act.
        wheels = page.wait_for("__wheels.length >= 4 && __wheels", timeout=20)
    assert wheels == ["ctrl+up", "ctrl+up", "ctrl+down", "ctrl+down"], wheels
    assert page.evaluate(ZOOM_FACTS) == before
    # A wheel step is no press and no drag: the number and its bound stay as they were.
    assert page.evaluate(numbers) == shown
    assert page.evaluate("__presses") == 0
