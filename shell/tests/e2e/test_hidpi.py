"""vorn at scale 2 (GDK_SCALE=2) on a screen large enough for it: the window is 1000 x 700 logical,
2000 x 1400 physical pixels, the page draws at device pixel ratio 2, and the window and monitor
queries answer in physical pixels."""

from __future__ import annotations

import pytest

from harness import Display
from lifecycle import open_page
from test_sections import invoke

SCREEN = (2560, 1600)


@pytest.fixture(scope="module")
def display():
    with Display(size=SCREEN) as d:
        yield d


def test_scale_two_is_crisp_and_answers_in_physical_pixels(vorn):
    app = vorn(env={"GDK_SCALE": "2"})
    page = open_page(app)
    where = app.geometry()
    assert (where.width, where.height) == (2000, 1400), where
    assert page.evaluate("[devicePixelRatio, innerWidth, innerHeight]") == [2, 1000, 700]

    assert invoke(page, "plugin:window|scale_factor") == (True, 2)
    for query in ("inner_size", "outer_size"):
        assert invoke(page, f"plugin:window|{query}") == (True, {"width": 2000, "height": 1400})
    # GTK keeps the position in logical pixels, so an odd physical one comes back one short.
    for query in ("inner_position", "outer_position"):
        ok, position = invoke(page, f"plugin:window|{query}")
        assert ok and abs(position["x"] - where.x) <= 1 and abs(position["y"] - where.y) <= 1, \
            (query, position, where)
    ok, monitor = invoke(page, "plugin:window|current_monitor")
    assert ok and monitor["scaleFactor"] == 2, monitor
    assert monitor["size"] == {"width": SCREEN[0], "height": SCREEN[1]}, monitor

    # The title bar is 32 CSS pixels high: 64 screen pixels of the bar's colour at scale 2, with the
    # stage's white below it, and a close icon drawn over physical pixels inside the bar.
    app.wait_pixel(800, 60, (255, 255, 255), tolerance=1)
    x, y = page.evaluate("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                         "(document.getElementById('titlebar-close').getBoundingClientRect())")
    assert 1900 < round(x * 2) < 2000 and 20 < round(y * 2) < 44, (x, y)
