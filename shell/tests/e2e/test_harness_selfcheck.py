"""Checks the harness itself against WebKitGTK's MiniBrowser showing a small fixture page.

If these fail, the failures of the program's own end-to-end tests say nothing about the program.
"""

from __future__ import annotations

import os
import struct
from pathlib import Path

import pytest

from harness import MINIBROWSER, Display, InspectorError, JSException, image_pixel

PAGE_COLOUR = (0x1E, 0x90, 0xFF)  # the fixture's background, #1e90ff
FIXTURE = (Path(__file__).parent / "fixtures" / "input.html").as_uri()

pytestmark = pytest.mark.skipif(not os.access(MINIBROWSER, os.X_OK),
                                reason=f"WebKitGTK's MiniBrowser is not installed at {MINIBROWSER}")


@pytest.fixture
def browser(launch):
    """MiniBrowser on the fixture page, with its inspector connected and the page loaded."""
    app = launch(MINIBROWSER, args=[FIXTURE])
    app.window()
    inspector = app.inspector(page_filter=lambda url: url == FIXTURE)
    inspector.wait_for("document.readyState === 'complete' && Array.isArray(window.events)")
    return app, inspector, app.pointer()


def events_of(inspector, expression: str, count: int):
    """Waits until the page has recorded at least count events matching the filter expression."""
    return inspector.wait_for(f"(l => l.length >= {count} && l)(events.filter(e => {expression}))")


def test_clicks_reach_the_page_at_window_coordinates(browser):
    app, inspector, pointer = browser
    pointer.click(300, 300)
    pointer.click(420, 350, button=3)
    downs = events_of(inspector, "e.type === 'mousedown'", 2)
    assert [d["button"] for d in downs] == [0, 2], downs
    # The page sits below the browser's toolbar, so only the offset between clicks is known.
    assert (downs[1]["x"] - downs[0]["x"], downs[1]["y"] - downs[0]["y"]) == (120, 50), downs


def test_drag_double_click_and_held_modifiers(browser):
    app, inspector, pointer = browser
    pointer.drag(300, 400, 300, 300, steps=20)
    moves = events_of(inspector, "e.type === 'mousemove'", 10)
    press = events_of(inspector, "e.type === 'mousedown'", 1)[0]
    assert all(m["buttons"] == 1 for m in moves), moves
    assert (moves[-1]["x"], moves[-1]["y"]) == (press["x"], press["y"] - 100), (press, moves[-1])
    events_of(inspector, "e.type === 'mouseup'", 1)

    pointer.double_click(500, 300)
    dbl = events_of(inspector, "e.type === 'dblclick'", 1)
    assert dbl[0]["detail"] == 2, dbl

    inspector.evaluate("events.length = 0")
    with pointer.keys_held("alt"):
        pointer.click(500, 300)
    with pointer.keys_held("ctrl", "shift"):
        pointer.click(500, 300)
    downs = events_of(inspector, "e.type === 'mousedown'", 2)
    assert [(d["alt"], d["ctrl"], d["shift"]) for d in downs] == \
        [(True, False, False), (False, True, True)], downs


def test_evaluate_returns_json_and_raises_page_errors(browser):
    app, inspector, pointer = browser
    cases = [
        ("1 + 2", False, 3),
        ("({a: [1, 'x', null], b: true})", False, {"a": [1, "x", None], "b": True}),
        ("undefined", False, None),
        ("new Promise(r => setTimeout(() => r('later'), 50))", True, "later"),
        ("'not a promise'", True, "not a promise"),
        ("({n: 4})", True, {"n": 4}),
    ]
    for expression, await_promise, expected in cases:
        assert inspector.evaluate(expression, await_promise) == expected, expression

    for expression, await_promise, text in [
        ("throw new TypeError('bad thing')", False, "TypeError: bad thing"),
        ("Promise.reject(new Error('refused'))", True, "Error: refused"),
        ("noSuchName", False, "ReferenceError"),
    ]:
        with pytest.raises(JSException, match=text):
            inspector.evaluate(expression, await_promise)
    with pytest.raises(InspectorError, match="cannot|failed"):
        inspector.evaluate("window")

    inspector.set_bootstrap_script("window.bootstrapMark = 1;")
    inspector.reload()
    assert inspector.wait_for("document.readyState === 'complete' && window.pageSawBootstrap")


def png_size(path: Path) -> tuple[int, int]:
    header = path.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file"
    return struct.unpack(">II", header[16:24])


def test_screenshot_window_facts_and_clean_stop(browser, tmp_path):
    app, inspector, pointer = browser
    geometry = app.geometry()
    # The fixture page is one flat colour; the bottom of the window is page, not toolbar.
    page_spot = (geometry.width // 2, geometry.height - 20)
    app.wait_pixel(*page_spot, PAGE_COLOUR)
    shot = app.screenshot(tmp_path / "window.png")
    assert png_size(shot) == (geometry.width, geometry.height)
    assert image_pixel(shot, *page_spot) == PAGE_COLOUR

    # A decorated window, the opposite of what the program under test asks for.
    assert app.wm_name() == "Harness input fixture"  # MiniBrowser shows the page title
    assert app.motif_hints() is None
    left, right, top, bottom = app.frame_extents()
    assert top > 0, app.frame_extents()
    assert app.map_state() == "IsViewable"
    assert "MAXIMIZED_VERT" not in app.net_wm_state()

    helpers = app.processes()
    assert len(helpers) >= 3, f"expected the browser and WebKit's helper processes, saw {helpers}"
    status = app.terminate()
    assert status == -15, f"expected the browser to die of SIGTERM, saw status {status}"
    assert app.leftover_processes() == []
    assert not app.window_exists()


def test_display_stop_leaves_nothing_behind():
    with Display() as display:
        number = display.number
        servers = [display._xvfb.pid, display._wm.pid]
        assert display.xprop_root("_NET_SUPPORTING_WM_CHECK").startswith("window id #")
    # stop() waits for (and so reaps) both servers: their process entries are gone at once.
    assert [pid for pid in servers if Path(f"/proc/{pid}").exists()] == []
    assert not Path(f"/tmp/.X{number}-lock").exists()
    assert not Path(f"/tmp/.X11-unix/X{number}").exists()
