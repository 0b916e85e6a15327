"""The page's own title bar on the frameless window, driven with the real pointer.

The bare bar moves the window and a double press on it toggles maximise; the three buttons minimise,
maximise or restore, and close. Presses that belong to neither (the gaps between the buttons, the
icons, other mouse buttons) must not move the window, and only the right kind reach the page's own
gesture. The window manager is whichever the harness started (openbox unless VORN_E2E_WM says
otherwise), so expectations about the screen come from what the manager reports, not from constants.
"""

from __future__ import annotations

import pytest

from harness import Geometry, wait_until

ORIGIN = "hull://localhost"
TOLERANCE = 2  # pixels a window manager may round a move by


def open_page(app):
    """The inspector of app's page once it has loaded and shows its title bar, with a recorder of
    the presses the page sees and of every number drawn from now on."""
    page = app.inspector(page_filter=lambda url: url.startswith(ORIGIN + "/"))
    page.wait_for("document.readyState === 'complete' && document.body.classList.contains('is-shell')",
                  timeout=30)
    # A capturing listener on the window runs before the shell's drag script (on the document), so
    # it sees every press, including those the drag script then takes away from the page. Each draw
    # replaces the number's text node, which the observer counts even when the same number comes up.
    page.evaluate("""
        window.__seen = {presses: [], draws: 0};
        addEventListener('mousedown', e => __seen.presses.push({
            detail: e.detail, button: e.button,
            target: e.target.id || e.target.getAttribute('class') || e.target.tagName.toLowerCase()}), true);
        new MutationObserver(records => { __seen.draws += records.length; })
            .observe(document.getElementById('number-display'), {childList: true});
        true""")
    return page


def page_state(page) -> list:
    """What a press must not change unless it is a tap or a range drag: number, bound, saved bound,
    range box."""
    return page.evaluate("[document.getElementById('number-display').textContent, currentMaxRange,"
                         " localStorage.getItem('vorn_max_range'),"
                         " document.getElementById('range-box').classList.contains('visible')]")


def settle(page) -> None:
    """Returns once every command the page sent so far has been handled: the shell answers a page's
    commands in the order they were sent, so an answer to a new one comes after all earlier ones."""
    assert page.evaluate("__HULL__.core.invoke('plugin:app|name')", await_promise=True) == "vorn"


def centre(page, selector: str) -> tuple[int, int]:
    """The centre of an element in window coordinates (CSS pixels are screen pixels here)."""
    x, y = page.evaluate(f"(r => [r.left + r.width / 2, r.top + r.height / 2])"
                         f"(document.querySelector({selector!r}).getBoundingClientRect())")
    return round(x), round(y)


def work_area(app) -> Geometry:
    """The screen less the panels, as the window manager reports it: where a maximised window goes."""
    x, y, width, height = (int(v) for v in app.display.xprop_root("_NET_WORKAREA").split(",")[:4])
    area = Geometry(x, y, width, height)
    if app.display.window_manager == "openbox":
        # The suite's openbox keeps no panel, so the whole screen is the work area.
        assert area == Geometry(0, 0, app.display.WIDTH, app.display.HEIGHT), area
    return area


def wait_geometry(app, expected: Geometry, what: str, timeout: float = 20) -> Geometry:
    return wait_until(app.geometry, timeout, f"the window to be {what}: {expected}",
                      check=lambda g: all(abs(a - b) <= TOLERANCE for a, b in zip(
                          (g.x, g.y, g.width, g.height),
                          (expected.x, expected.y, expected.width, expected.height))))


def press_and_move(app, page, x: int, y: int, dx: int, dy: int, button: int = 1) -> None:
    """Presses at window-relative (x, y), moves by (dx, dy) in small steps with the button held, and
    releases. The move begins only once the page has seen the press and the shell has handled what
    the press sent, so a slow machine cannot make a window move start after the pointer stopped."""
    pointer = app.pointer()
    pointer.move(x, y)
    seen = page.evaluate("__seen.presses.length")
    with pointer.held(button):
        page.wait_for(f"__seen.presses.length > {seen}", timeout=20)
        settle(page)
        pointer.move_by_steps(dx, dy)
        settle(page)


def double_press(app, page, x: int, y: int, attempts: int = 3) -> None:
    """A double press at window-relative (x, y) that the page saw as one (click counts 1 and 2).

    On a loaded machine the two presses can land further apart than the double-press time and count
    as two single presses, which change nothing here; such a pair is repeated a few pixels away, so
    it cannot join the pair before. A pair that the page did see as a double press is never repeated.
    Successive calls need points further apart than the attempts spread (see the callers).
    """
    pointer = app.pointer()
    counts = []
    for attempt in range(attempts):
        seen = page.evaluate("__seen.presses.length")
        pointer.double_click(x + 20 * attempt, y)
        counts = page.wait_for(f"__seen.presses.length >= {seen + 2} &&"
                               f" __seen.presses.slice({seen}).map(p => p.detail)", timeout=20)
        if counts == [1, 2]:
            return
    pytest.fail(f"the page never saw a double press in {attempts} attempts; last click counts {counts}")


def test_pressing_the_bare_bar_and_moving_moves_the_window(vorn):
    app = vorn()
    page = open_page(app)
    before = page_state(page)
    for dx, dy in [(150, 90), (-230, -60)]:
        start = app.geometry()
        press_and_move(app, page, 400, 16, dx, dy)
        moved = Geometry(start.x + dx, start.y + dy, start.width, start.height)
        wait_geometry(app, moved, "moved by the pointer's travel")
    assert page.evaluate("__seen") == {
        "presses": [{"detail": 1, "button": 0, "target": "title-bar"}] * 2, "draws": 0}
    assert page_state(page) == before


def test_double_press_on_the_bare_bar_maximises_and_restores(vorn):
    app = vorn()
    page = open_page(app)
    before = page_state(page)
    double_press(app, page, 400, 16)
    wait_geometry(app, work_area(app), "maximised to the work area")
    assert {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= app.net_wm_state()

    # Elsewhere on the bar: at the same spot, and soon enough, the next presses would continue the
    # series as its third and fourth, which the drag script leaves to the page.
    double_press(app, page, 600, 16)
    restored = wait_until(app.geometry, 20, "the window to be 1000 x 700 again",
                          check=lambda g: (g.width, g.height) == (1000, 700))
    assert not {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} & app.net_wm_state(), restored
    assert page.evaluate("__seen.draws") == 0
    assert page_state(page) == before


def test_maximise_button_maximises_and_restores_and_minimise_button_iconifies(vorn):
    app = vorn()
    page = open_page(app)
    before = page_state(page)
    pointer = app.pointer()

    pointer.click(*centre(page, "#titlebar-maximize"))
    maximised = wait_geometry(app, work_area(app), "maximised to the work area")
    assert {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= app.net_wm_state()
    # The button sits at the right end of the bar, so it has moved with the window's right edge, once
    # the page is laid out anew (a compositing manager shows the new size before the page has it).
    page.wait_for(f"innerWidth === {maximised.width} && innerHeight === {maximised.height}", timeout=20)
    pointer.click(*centre(page, "#titlebar-maximize"))
    wait_until(app.geometry, 20, "the window to be 1000 x 700 again",
               check=lambda g: (g.width, g.height) == (1000, 700))
    assert not {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} & app.net_wm_state()
    page.wait_for("innerWidth === 1000 && innerHeight === 700", timeout=20)

    pointer.click(*centre(page, "#titlebar-minimize"))
    # A compositing manager keeps an iconified window mapped (for its previews) and only stops
    # showing it.
    mapped_when_iconified = "IsViewable" if app.display.composites else "IsUnMapped"
    wait_until(lambda: (app.map_state(), "HIDDEN" in app.net_wm_state()), 20,
               "the window to be iconified", check=lambda seen: seen == (mapped_when_iconified, True))
    assert app.is_running()
    # Presses on the buttons are no taps: nothing was drawn.
    assert page.evaluate("__seen.draws") == 0
    assert page_state(page) == before


def test_close_button_ends_the_process_with_status_0(vorn):
    app = vorn()
    page = open_page(app)
    app.pointer().click(*centre(page, "#titlebar-close"))
    assert app.wait_exit(timeout=30) == 0
    assert not app.window_exists()


def test_presses_in_the_gaps_or_on_an_icon_neither_move_nor_start_a_gesture(vorn):
    app = vorn()
    page = open_page(app)
    before = page_state(page)
    # The gaps are where the buttons' boxes leave off; they belong to the button group.
    boxes = page.evaluate("[...document.querySelectorAll('.control-btn')].map(b =>"
                          " (r => [r.left, r.right])(b.getBoundingClientRect()))")
    gaps = [(round((left_box[1] + right_box[0]) / 2), right_box[0] - left_box[1])
            for left_box, right_box in zip(boxes, boxes[1:])]
    assert [width for _, width in gaps] == [12, 12], boxes
    _, bar_middle = centre(page, "#title-bar")
    icon_x, icon_y = centre(page, "#titlebar-minimize svg")
    cases = [
        # where, press point, what the page must find under the press
        ("gap between minimise and maximise", (gaps[0][0], bar_middle), {"window-controls"}),
        ("gap between maximise and close", (gaps[1][0], bar_middle), {"window-controls"}),
        ("minimise icon", (icon_x, icon_y), {"svg", "line"}),
    ]
    for where, (x, y), targets in cases:
        start = app.geometry()
        seen = page.evaluate("__seen.presses.length")
        # Down and to the left, out of the button: 60 px down would be a range drag had a gesture
        # started, and the release lands on no button.
        press_and_move(app, page, x, y, -40, 60)
        press = page.evaluate(f"__seen.presses[{seen}]")
        assert press["target"] in targets and press["button"] == 0, (where, press)
        assert app.geometry() == start, where
        assert page_state(page) == before, where
        assert page.evaluate("__seen.draws") == 0, where
    assert app.map_state() == "IsViewable"


def test_right_press_on_the_bare_bar_reaches_the_page_and_draws(vorn):
    app = vorn()
    page = open_page(app)
    start = app.geometry()
    windows = set(app.display.visible_windows())
    bound = page.evaluate("currentMaxRange")
    app.pointer().click(400, 16, button=3)
    assert page.wait_for("__seen.draws > 0 && __seen", timeout=20) == {
        "presses": [{"detail": 1, "button": 2, "target": "title-bar"}], "draws": 1}
    settle(page)
    assert app.geometry() == start
    assert page.evaluate("currentMaxRange") == bound
    # No context menu: it would be a new window on the display.
    assert set(app.display.visible_windows()) == windows


def test_window_commands_for_a_label_that_names_no_window_are_rejected(vorn):
    app = vorn()
    page = open_page(app)
    start = (app.geometry(), app.net_wm_state(), app.map_state())
    for command in ["minimize", "toggle_maximize", "start_dragging", "internal_toggle_maximize", "close"]:
        outcome = page.evaluate(
            f"__HULL__.core.invoke('plugin:window|{command}', {{label: 'ghost'}})"
            ".then(value => ({value}), error => ({error}))", await_promise=True, timeout=20)
        assert outcome == {"error": "window not found: no window is labelled `ghost`"}, command
        settle(page)
        assert app.is_running(), command
        assert (app.geometry(), app.net_wm_state(), app.map_state()) == start, command
