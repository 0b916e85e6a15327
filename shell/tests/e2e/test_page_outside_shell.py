"""The number page in a plain browser, without the shell's scripts: WebKitGTK's MiniBrowser shows
the page file itself. It must show no title bar, and taps and drags must work as inside vorn."""

from __future__ import annotations

import os
from pathlib import Path

import pytest

from fixtures.number_page import STORAGE_KEY, NumberPage, as_int
from harness import MINIBROWSER

PAGE_URI = (Path(__file__).resolve().parents[3] / "page" / "index.html").as_uri()

pytestmark = pytest.mark.skipif(not os.access(MINIBROWSER, os.X_OK),
                                reason=f"WebKitGTK's MiniBrowser is not installed at {MINIBROWSER}")

TAP, DRAG = "tap", "drag"

# Page coordinates; each row starts from the bound the rows before it left.
# (what, button, press point, dy, kind, bound change)
GESTURES = [
    ("a tap where the shell's buttons would be", 1, (950, 16), 0, TAP, 0),
    ("10 px up is a tap", 1, (500, 400), -10, TAP, 0),
    ("11 px up is a drag: +2", 1, (500, 400), -11, DRAG, 2),
    ("11 px down is a drag: -3", 1, (500, 400), 11, DRAG, -3),
    ("the right button taps", 3, (500, 400), 0, TAP, 0),
]


def test_plain_browser_shows_no_title_bar_and_taps_and_drags_work(launch):
    app = launch(MINIBROWSER, args=[PAGE_URI])
    app.window()
    inspector = app.inspector(page_filter=lambda url: url == PAGE_URI)
    page = NumberPage.open(app, inspector)
    looks = inspector.evaluate(
        "[document.body.classList.contains('is-shell'), typeof __HULL__, typeof __HULL_INTERNALS__,"
        " getComputedStyle(document.getElementById('title-bar')).display,"
        " getComputedStyle(document.getElementById('app-trigger')).paddingTop]")
    assert looks == [False, "undefined", "undefined", "none", "0px"]
    state = page.state()
    assert (state["bound"], state["rangeMax"]) == (999, "999"), state
    assert 0 <= as_int(state["rec"]["draws"][0]) <= 999, state

    # The page sits below the browser's toolbar: a first tap tells where the viewport begins.
    pointer = page.pointer()
    g = app.geometry()
    delta = page.act(lambda: pointer.click(g.width // 2, g.height // 2))
    assert len(delta["draws"]) == 1, delta
    down = page.state()["rec"]["lastDown"]
    left, top = g.width // 2 - down[0], g.height // 2 - down[1]

    for what, button, (x, y), dy, kind, change in GESTURES:
        delta = page.act(lambda: pointer.drag(left + x, top + y, left + x, top + y + dy,
                                              button=button))
        bound = delta["bound_before"] + change
        assert (delta["bound"], delta["rangeMax"], delta["visible"]) == (bound, str(bound), False), \
            (what, delta)
        if kind == TAP:
            assert (len(delta["draws"]), delta["writes"], delta["boxShown"]) == (1, [], 0), \
                (what, delta)
        else:
            assert (delta["draws"], delta["writes"], delta["boxShown"]) == \
                ([], [[STORAGE_KEY, str(bound)]], 1), (what, delta)
        if button == 3:
            assert delta["menus"] == [True], (what, delta)
