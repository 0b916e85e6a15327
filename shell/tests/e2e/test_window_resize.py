"""Resizing the frameless window from its edges and corners with the real pointer, on a desktop that
composites (mutter: GTK's client-side frame keeps the grips outside the page, in its shadow's margin)
and on one that does not (openbox: thin grips inside the page's edges).

Each drag must resize the window by the distance dragged, show the matching cursor first, and leave
the page as it was: the press belongs to the grip, so the page sees no press, draws no number and keeps
its bound. While the window is maximised there are no grips, and the page gets the edge's presses."""

from __future__ import annotations

import contextlib

import pytest

from harness import Display, Geometry, WaitTimeout, wait_until
from test_window_controls import (double_press, open_page, page_state, press_and_move, settle, wait_geometry,
                                  work_area)

# How far from the client area's edge the pointer takes hold of a grip: outside the page where the
# frame is GTK's (its grips lie in the shadow's margin), inside where the grips are the window's own.
OUTSIDE, INSIDE = 4, -2
TRAVEL = 60

# Cursor names as the X server reports them: the CSS names, or the cursor theme's older names for the
# same shapes.
CURSORS = {
    "right": {"e-resize", "right_side"},
    "bottom": {"s-resize", "bottom_side"},
    "left": {"w-resize", "left_side"},
    "top": {"n-resize", "top_side"},
    "bottom-right": {"se-resize", "bottom_right_corner"},
    "top-left": {"nw-resize", "top_left_corner"},
}


@pytest.fixture(scope="module", params=["openbox", "mutter"])
def display(request):
    with Display(window_manager=request.param) as d:
        yield d


def grip_point(g: Geometry, edge: str, reach: int) -> tuple[int, int]:
    """A screen point `reach` pixels outside (negative: inside) the client area's `edge`, away from
    its corners unless the edge names one."""
    x = {"left": g.x - reach, "right": g.x + g.width - 1 + reach}.get(edge.split("-")[-1], g.x + g.width // 3)
    y = {"top": g.y - reach, "bottom": g.y + g.height - 1 + reach}.get(edge.split("-")[0], g.y + g.height // 2)
    return x, y


def resized(g: Geometry, edge: str, dx: int, dy: int) -> Geometry:
    """The geometry after the grip of `edge` was dragged by (dx, dy)."""
    x, y, width, height = g.x, g.y, g.width, g.height
    if "left" in edge:
        x, width = x + dx, width - dx
    if "right" in edge:
        width += dx
    if "top" in edge:
        y, height = y + dy, height - dy
    if "bottom" in edge:
        height += dy
    return Geometry(x, y, width, height)


def drag_grip(app, edge: str, start: tuple[int, int], dx: int, dy: int) -> Geometry:
    """Presses at the screen point `start` and drags by (dx, dy); returns the geometry the drag must
    end with.

    The window manager takes the pointer a moment after the press, and some managers measure the drag
    from where the pointer is then: a move made before that is lost, as it would be for a hand that
    moves at once. So the pointer creeps one pixel at a time until the window follows, and the rest of
    the drag must then resize the window by exactly the distance still to go."""
    pointer = app.pointer()
    pointer.move_on_screen(*start)
    before = app.geometry()
    step_x, step_y = (dx > 0) - (dx < 0), (dy > 0) - (dy < 0)
    with pointer.held():
        for crept in range(1, 21):
            pointer.move_on_screen(start[0] + crept * step_x, start[1] + crept * step_y)
            with contextlib.suppress(WaitTimeout):
                following = wait_until(app.geometry, 0.5, "the window to follow the grip",
                                       check=lambda g: g != before)
                break
        else:
            pytest.fail(f"the window never followed the {edge} grip: {app.geometry()}")
        pointer.move_by_steps(dx - crept * step_x, dy - crept * step_y)
        expected = resized(following, edge, dx - crept * step_x, dy - crept * step_y)
        # A compositing manager resizes at the pace the program repaints, and one that is still
        # waiting for a frame when the button comes up may end the resize short of the pointer; a
        # hand holds on until the window has caught up.
        wait_geometry(app, expected, f"resized from the {edge} grip while the button is held")
    return expected


def test_every_edge_and_a_corner_resize_by_the_distance_dragged_and_the_page_sees_nothing(vorn):
    app = vorn()
    page = open_page(app)
    before = page_state(page)
    # Room on every side, so that no drag runs into the screen's edge.
    app.display.run("xdotool", "windowmove", str(app.window()), "400", "200")
    wait_until(app.geometry, 20, "the window to move to where there is room around it",
               check=lambda g: g.x > 3 * TRAVEL and g.y > 3 * TRAVEL)
    reach = OUTSIDE if app.display.composites else INSIDE
    cases = [
        # edge or corner, drag
        ("right", (TRAVEL, 0)),
        ("bottom", (0, TRAVEL)),
        ("left", (-TRAVEL, 0)),
        ("top", (0, -TRAVEL)),
        ("bottom-right", (-TRAVEL, -TRAVEL // 2)),
        ("top-left", (TRAVEL // 2, TRAVEL)),
    ]
    for edge, (dx, dy) in cases:
        start = app.geometry()
        point = grip_point(start, edge, reach)
        app.pointer().move_on_screen(*point)
        cursor = wait_until(app.display.cursor_name, 10, f"the resize cursor of the {edge} grip",
                            check=lambda name: name in CURSORS[edge])
        expected = drag_grip(app, edge, point, dx, dy)
        wait_geometry(app, expected, f"resized from the {edge} grip by ({dx}, {dy})")
        settle(page)
        size = page.evaluate("__HULL__.core.invoke('plugin:window|inner_size')", await_promise=True)
        assert size == {"width": expected.width, "height": expected.height}, (edge, cursor)
        assert page.evaluate("[innerWidth, innerHeight]") == [expected.width, expected.height], edge
    assert page.evaluate("__seen") == {"presses": [], "draws": 0}
    assert page_state(page) == before
    # The window queries agree with what is on the screen: the page's top-left corner, both sizes.
    g = app.geometry()
    answers = page.evaluate("Promise.all(['inner_position', 'outer_position', 'inner_size', 'outer_size']"
                            ".map(c => __HULL__.core.invoke('plugin:window|' + c)))", await_promise=True)
    assert answers == [{"x": g.x, "y": g.y}] * 2 + [{"width": g.width, "height": g.height}] * 2, (answers, g)


def test_the_title_bar_still_moves_below_the_top_grip_and_a_maximised_window_has_no_grips(vorn):
    app = vorn()
    page = open_page(app)
    app.display.run("xdotool", "windowmove", str(app.window()), "400", "200")
    start = wait_until(app.geometry, 20, "the window to move to where there is room around it",
                       check=lambda g: g.x > 100 and g.y > 100)
    # Row 6 of the page is title bar on every desktop: inside the page, the top grip takes rows 0 to 3.
    press_and_move(app, page, 400, 6, 70, 40)
    wait_geometry(app, Geometry(start.x + 70, start.y + 40, start.width, start.height),
                          "moved by the title bar")
    double_press(app, page, 300, 6)
    maximised = wait_geometry(app, work_area(app), "maximised to the work area")
    assert {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= app.net_wm_state()
    # Where the right grip was, the page now gets the press: a tap, which draws a number.
    x, y = maximised.width - 2, maximised.height // 2
    app.pointer().move(x, y)
    wait_until(app.display.cursor_name, 5, "the page's own cursor at the right edge",
               check=lambda name: name not in CURSORS["right"])
    seen = page.evaluate("__seen.presses.length")
    app.pointer().click(x, y)
    page.wait_for(f"__seen.presses.length > {seen} && __seen.draws > 0", timeout=20)
    settle(page)
    assert app.geometry() == maximised
