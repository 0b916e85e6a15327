"""vorn under Wayland. With a headless weston as the compositor (GDK_BACKEND=wayland, no DISPLAY), the
page loads and commands go both ways through the shell; the window's answers come from the
compositor's configure events. With weston's X11 back end, which runs as a window on the test's X
display, the real pointer reaches vorn through weston's seat: the title bar's drag, double press and
buttons and an edge resize are checked from screenshots."""

from __future__ import annotations

import re
import shutil
import subprocess
from typing import Optional

import pytest

from harness import Geometry, Pointer, ProgramGone, _stop_session, wait_until
from lifecycle import open_page
from test_sections import invoke
from test_window_controls import open_page as controls_page, page_state, settle


@pytest.fixture
def weston(profile):
    """A headless weston on a socket in the profile's runtime folder; yields the socket's name."""
    if shutil.which("weston") is None:
        pytest.skip("weston is not installed (scripts/install-deps test installs it)")
    socket = "vorn-e2e-wayland"
    log = open(profile.logs / "weston.log", "wb")
    proc = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", f"--socket={socket}", "--idle-time=0",
         "--width=1920", "--height=1080"],
        env={"XDG_RUNTIME_DIR": str(profile.runtime), "PATH": "/usr/bin:/bin",
             "HOME": str(profile.home)},
        stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    log.close()
    try:
        wait_until(lambda: (profile.runtime / socket).exists() or proc.poll() is not None, 10,
                   "weston to create its socket")
        if proc.poll() is not None:
            pytest.skip("weston could not start here: "
                        + (profile.logs / "weston.log").read_text(errors="replace")[-500:])
        yield socket
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def test_shows_its_page_and_answers_commands_under_wayland(vorn, weston):
    app = vorn(env={"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": weston, "DISPLAY": None})
    page = open_page(app)
    assert page.evaluate("document.body.classList.contains('is-shell')") is True
    assert invoke(page, "plugin:window|title") == (True, "Vorn")
    assert invoke(page, "plugin:window|scale_factor") == (True, 1)
    assert invoke(page, "plugin:window|inner_size") == (True, {"width": 1000, "height": 700})

    assert invoke(page, "plugin:window|is_maximized") == (True, False)
    assert invoke(page, "plugin:window|toggle_maximize") == (True, None)
    wait_until(lambda: invoke(page, "plugin:window|is_maximized"), 10,
               "the compositor to maximise the window", check=lambda r: r == (True, True))
    ok, size = invoke(page, "plugin:window|inner_size")
    assert ok and size["width"] > 1000, size
    assert invoke(page, "plugin:window|toggle_maximize") == (True, None)
    wait_until(lambda: invoke(page, "plugin:window|is_maximized"), 10,
               "the compositor to restore the window", check=lambda r: r == (True, False))

    # The compositor keeps the window's place to itself; it names the output that shows it, and this
    # one has no pointer to tell of.
    for query in ("inner_position", "outer_position"):
        assert invoke(page, f"plugin:window|{query}") == (True, {"x": 0, "y": 0}), query
    ok, monitor = invoke(page, "plugin:window|current_monitor")
    assert ok and monitor["size"] == {"width": 1920, "height": 1080}, monitor
    assert invoke(page, "plugin:window|cursor_position") == \
        (False, "the cursor position is not known: the display has no pointer")


# The title bar is for a fine pointer, a mouse or the like (the engine's `pointer: fine`): headless
# weston's seat has no pointer at all, so inside the shell the page shows no bar and keeps no room for
# one, while its buttons still get their handlers.
def test_without_a_fine_pointer_the_title_bar_stays_hidden(vorn, weston):
    app = vorn(env={"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": weston, "DISPLAY": None})
    page = open_page(app)
    assert page.evaluate("[document.body.classList.contains('is-shell'), matchMedia('(pointer: fine)').matches,"
                         " getComputedStyle(document.getElementById('title-bar')).display,"
                         " getComputedStyle(document.getElementById('app-trigger')).paddingTop]") == \
        [True, False, "none", "0px"]


# --------------------------------------------------------------------------------------------
# Real input under Wayland: weston's X11 back end runs as a window on the module's X display, and the
# real pointer, moved over that window, reaches vorn through weston's Wayland seat. A Wayland client
# cannot ask where its window is, so where the page is comes from screenshots: the largest white area
# of weston's output is the page (light theme, a white background).

WESTON_SIZE = (1600, 1000)
PAGE_WHITE = "srgb(255,255,255)"
NOWHERE = (2, WESTON_SIZE[1] - 2)  # a corner of weston's output where the pointer's sprite is in no way


@pytest.fixture
def weston_x11(display, profile):
    """weston's X11 back end on the module's display; yields (socket name, its window's Geometry)."""
    if shutil.which("weston") is None:
        pytest.skip("weston is not installed (scripts/install-deps test installs it)")
    socket = "vorn-e2e-weston-x11"
    log = open(profile.logs / "weston-x11.log", "wb")
    proc = subprocess.Popen(
        ["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={WESTON_SIZE[0]}",
         f"--height={WESTON_SIZE[1]}", f"--socket={socket}", "--idle-time=0"],
        env={"DISPLAY": display.name, "XDG_RUNTIME_DIR": str(profile.runtime), "PATH": "/usr/bin:/bin",
             "HOME": str(profile.home)},
        stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    log.close()
    try:
        def window():
            if proc.poll() is not None:
                raise ProgramGone("weston exited: "
                                  + (profile.logs / "weston-x11.log").read_text(errors="replace")[-500:])
            for line in display.run("xwininfo", "-root", "-tree").splitlines():
                match = re.search(r'"Weston Compositor[^"]*".*\s(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+)',
                                  line)
                if match and (profile.runtime / socket).exists():
                    width, height, x, y = (int(v) for v in match.groups())
                    return Geometry(x, y, width, height)
            return None
        output = wait_until(window, 20, "weston's window on the X display and its socket")
        yield socket, output
    finally:
        _stop_session(proc, grace=5)


class WestonScreen:
    """Where things are in weston's output, read from screenshots of the X display."""

    def __init__(self, display, output: Geometry, folder):
        self.display, self.output, self.folder = display, output, folder
        self.pointer = Pointer(display)
        self.shots = 0

    def to_screen(self, x: int, y: int) -> tuple[int, int]:
        return self.output.x + x, self.output.y + y

    def page(self) -> Optional[Geometry]:
        """The page's rectangle in weston's output: the largest white area, or None when there is none."""
        self.shots += 1
        shot = self.display.screenshot(self.folder / f"weston-{self.shots}.png", crop=self.output)
        out = subprocess.run(["convert", str(shot), "-fill", "black", "+opaque", "white",
                              "-define", "connected-components:verbose=true", "-connected-components", "8",
                              "null:"], capture_output=True, text=True, check=True,
                             env={"PATH": "/usr/bin:/bin"}).stdout
        best = None
        for match in re.finditer(r"^\s*\d+: (\d+)x(\d+)\+(\d+)\+(\d+) \S+ (\d+) (\S+)$", out, re.M):
            width, height, x, y, area = (int(v) for v in match.groups()[:5])
            if match.group(6) == PAGE_WHITE and area > 10000 and (best is None or area > best[0]):
                best = (area, Geometry(x, y, width, height))
        return best[1] if best else None

    def wait_page(self, what: str, check, timeout: float = 20) -> Optional[Geometry]:
        self.pointer.move_on_screen(*self.to_screen(*NOWHERE))  # its sprite would touch the page
        return wait_until(self.page, timeout, what, interval=0.2, check=check)


def near(a: Geometry, b: Geometry, tolerance: int = 2) -> bool:
    return all(abs(p - q) <= tolerance for p, q in zip((a.x, a.y, a.width, a.height), (b.x, b.y, b.width, b.height)))


def test_real_pointer_moves_maximises_resizes_and_closes_the_window_under_wayland(vorn, weston_x11, profile):
    socket, output = weston_x11
    app = vorn(env={"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": socket, "DISPLAY": None})
    screen = WestonScreen(app.display, output, profile.logs)
    page = controls_page(app)
    before = page_state(page)
    start = screen.wait_page("the page on weston's output, 1000 x 700",
                             lambda g: g is not None and (g.width, g.height) == (1000, 700))
    pointer = screen.pointer

    def press_and_move(x: int, y: int, dx: int, dy: int) -> None:
        pointer.move_on_screen(*screen.to_screen(x, y))
        seen = page.evaluate("__seen.presses.length")
        with pointer.held():
            page.wait_for(f"__seen.presses.length > {seen}", timeout=20)
            settle(page)
            pointer.move_by_steps(dx, dy)
            settle(page)

    # The title bar moves the window, towards the side with room, so that the page stays whole on the
    # output and a grip remains outside its right edge.
    dx = -120 if start.x > 200 else 120
    dy = -80 if start.y > 150 else 80
    press_and_move(start.x + 400, start.y + 16, dx, dy)
    moved = screen.wait_page("the page moved by the pointer's travel",
                             lambda g: g is not None and near(g, Geometry(start.x + dx, start.y + dy, 1000, 700)))

    # A double press on it maximises and another restores.
    for attempt in range(3):
        pointer.move_on_screen(*screen.to_screen(moved.x + 300 + 20 * attempt, moved.y + 16))
        seen = page.evaluate("__seen.presses.length")
        pointer.double_click(*screen.to_screen(moved.x + 300 + 20 * attempt, moved.y + 16))
        if page.wait_for(f"__seen.presses.length >= {seen + 2} && __seen.presses.slice({seen})"
                         ".map(p => p.detail)", timeout=20) == [1, 2]:
            break
    maximised = screen.wait_page("the page maximised", lambda g: g is not None and g.width > 1500)
    assert invoke(page, "plugin:window|is_maximized") == (True, True)
    assert invoke(page, "plugin:window|inner_size") == (True, {"width": maximised.width, "height": maximised.height})
    pointer.double_click(*screen.to_screen(maximised.x + 700, maximised.y + 16))
    restored = screen.wait_page("the page restored to 1000 x 700",
                                lambda g: g is not None and (g.width, g.height) == (1000, 700))

    # The grip outside the right edge resizes by the distance dragged (held until the window follows).
    grip = screen.to_screen(restored.x + restored.width + 3, restored.y + restored.height // 2)
    pointer.move_on_screen(*grip)
    with pointer.held():
        pointer.move_by_steps(90, 0)
        wider = wait_until(screen.page, 20, "the page 90 pixels wider while the button is held", interval=0.2,
                           check=lambda g: g is not None and near(g, Geometry(restored.x, restored.y, 1090, 700)))
    screen.wait_page("the page to stay 1090 pixels wide", lambda g: g is not None and near(g, wider))
    assert invoke(page, "plugin:window|inner_size") == (True, {"width": 1090, "height": 700})

    # The buttons: maximise, restore, then minimise, which takes the page off the screen.
    def button(name: str) -> tuple[int, int]:
        x, y = page.evaluate(f"(r => [r.left + r.width / 2, r.top + r.height / 2])"
                             f"(document.getElementById('titlebar-{name}').getBoundingClientRect())")
        return round(x), round(y)

    bx, by = button("maximize")
    pointer.move_on_screen(*screen.to_screen(wider.x + bx, wider.y + by))
    app.display.run("xdotool", "click", "1")
    maximised = screen.wait_page("the page maximised by its button", lambda g: g is not None and g.width > 1500)
    page.wait_for(f"innerWidth === {maximised.width}", timeout=20)
    bx, by = button("maximize")
    pointer.move_on_screen(*screen.to_screen(maximised.x + bx, maximised.y + by))
    app.display.run("xdotool", "click", "1")
    restored = screen.wait_page("the page restored by its button", lambda g: g is not None and g.width == 1090)
    page.wait_for("innerWidth === 1090", timeout=20)
    bx, by = button("minimize")
    pointer.move_on_screen(*screen.to_screen(restored.x + bx, restored.y + by))
    app.display.run("xdotool", "click", "1")
    screen.wait_page("the page to leave the screen", lambda g: g is None)
    assert page.evaluate("__seen.draws") == 0
    assert page_state(page) == before

    # A second start: its close button ends it with status 0.
    second = vorn(env={"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": socket, "DISPLAY": None})
    second_page = open_page(second)
    shown = screen.wait_page("the second window's page", lambda g: g is not None and (g.width, g.height) == (1000, 700))
    x, y = second_page.evaluate("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                                "(document.getElementById('titlebar-close').getBoundingClientRect())")
    pointer.move_on_screen(*screen.to_screen(shown.x + round(x), shown.y + round(y)))
    app.display.run("xdotool", "click", "1")
    assert second.wait_exit(timeout=30) == 0


def test_positions_count_from_the_windows_corner_under_wayland(vorn, weston_x11, profile):
    socket, output = weston_x11
    app = vorn(env={"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": socket, "DISPLAY": None})
    screen = WestonScreen(app.display, output, profile.logs)
    page = open_page(app)
    # weston may place the window partly beyond its output's right edge: its left part is enough.
    shown = screen.wait_page("the page's left part on weston's output",
                             lambda g: g is not None and g.height == 700 and g.width >= 600)
    page.evaluate("addEventListener('mousemove', e => window.__at = [e.clientX, e.clientY]), true")
    # The display outlives each test's weston: the pointer may still rest where the test before left it,
    # inside the new weston's window, which then sees no pointer enter. It enters from outside here.
    app.display.run("xdotool", "mousemove", "0", "0")

    # The pointer over the page: the shell's answer is where the page sees it, from the window's corner.
    for x, y in ((300, 200), (560, 450)):
        screen.pointer.move_on_screen(*screen.to_screen(shown.x + x, shown.y + y))
        seen = page.wait_for(f"window.__at && window.__at[0] === {x} && window.__at[1] === {y} && window.__at",
                             timeout=10)
        assert invoke(page, "plugin:window|cursor_position") == (True, {"x": seen[0], "y": seen[1]})
    for query in ("inner_position", "outer_position"):
        assert invoke(page, f"plugin:window|{query}") == (True, {"x": 0, "y": 0}), query
    ok, monitor = invoke(page, "plugin:window|current_monitor")
    assert ok and monitor["size"] == {"width": WESTON_SIZE[0], "height": WESTON_SIZE[1]}, monitor
    ok, monitors = invoke(page, "plugin:window|available_monitors")
    assert ok and monitors == [monitor], monitors
