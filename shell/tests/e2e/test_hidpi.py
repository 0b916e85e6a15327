"""vorn on a scaled desktop. A whole scale (GDK_SCALE=2, or XSETTINGS' Gdk/WindowScalingFactor as GNOME
sets it on X11) makes every toolkit pixel two physical ones; a fractional one (125 %, 150 %) is stated on
X11 as a font resolution (the X resource Xft.dpi, or XSETTINGS' Xft/DPI from a settings daemon), by which
WebKit zooms the page. Either way the page lays out in the 1000 x 700 CSS pixels of the window's
description, the window is as much larger on screen, and the window and monitor queries answer in
physical pixels with the scale factor of the page."""

from __future__ import annotations

import contextlib
import shutil
import signal
import subprocess
from pathlib import Path
from typing import Iterator

import pytest

from fixtures.module_app import outcome
from harness import Display, wait_until
from lifecycle import open_page
from test_sections import invoke

SCREEN = (2560, 1600)
PAGE = [1000, 700]


@pytest.fixture(scope="module")
def display():
    with Display(size=SCREEN) as d:
        yield d


@contextlib.contextmanager
def x_resources(display: Display, text: str) -> Iterator[None]:
    """The X resources of the display's root window (what `xrdb -merge` writes) hold `text` meanwhile.
    GTK reads Xft.dpi from them when no settings daemon states it."""
    display.run("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", text)
    try:
        yield
    finally:
        display.run("xprop", "-root", "-remove", "RESOURCE_MANAGER")


@contextlib.contextmanager
def settings_daemon(display: Display, folder: Path, settings: dict[str, int]):
    """An XSETTINGS daemon on the display, as desktops run one, stating `settings`; yields a function
    that states new ones, which every GTK program on the display hears at once."""
    if shutil.which("xsettingsd") is None:
        pytest.skip("xsettingsd is not installed (scripts/install-deps test installs it)")
    config = folder / "xsettingsd.conf"

    def write(values: dict[str, int]) -> None:
        config.write_text("".join(f"{name} {value}\n" for name, value in values.items()))

    write(settings)
    log = open(folder / "xsettingsd.log", "wb")
    daemon = subprocess.Popen(["xsettingsd", "-c", str(config)], env=display.env(),
                              stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    log.close()
    try:
        # The daemon says so once it owns the display's XSETTINGS selection.
        wait_until(lambda: "Took ownership" in (folder / "xsettingsd.log").read_text(errors="replace")
                   or daemon.poll() is not None, 10, "the settings daemon to take the XSETTINGS selection")
        assert daemon.poll() is None, (folder / "xsettingsd.log").read_text(errors="replace")

        def state(values: dict[str, int]) -> None:
            write(values)
            daemon.send_signal(signal.SIGHUP)

        yield state
    finally:
        daemon.terminate()
        daemon.wait(timeout=5)


def dpi_setting(dots_per_inch: float) -> int:
    """XSETTINGS' Xft/DPI is in 1024ths of a dot per inch."""
    return round(dots_per_inch * 1024)


def answers(page) -> dict:
    """What the shell says about the window and its page, each answer as page script gets it."""
    result = {}
    for command in ("window|scale_factor", "window|inner_size", "window|outer_size", "webview|webview_size",
                    "window|current_monitor"):
        ok, value = invoke(page, f"plugin:{command}")
        assert ok, (command, value)
        result[command.split("|")[1]] = value
    return result


def page_size(page) -> list:
    return page.evaluate("[innerWidth, innerHeight]")


def centre_in_window(page, zoom: float, selector: str) -> tuple[int, int]:
    """The centre of an element in the window's pixels: its CSS pixels times the page zoom."""
    x, y = page.evaluate(f"(r => [r.left + r.width / 2, r.top + r.height / 2])"
                         f"(document.querySelector({selector!r}).getBoundingClientRect())")
    return round(x * zoom), round(y * zoom)


def test_scale_two_is_crisp_and_answers_in_physical_pixels(vorn):
    app = vorn(env={"GDK_SCALE": "2"})
    page = open_page(app)
    where = app.geometry()
    assert (where.width, where.height) == (2000, 1400), where
    assert page.evaluate("[devicePixelRatio, innerWidth, innerHeight]") == [2, 1000, 700]

    assert invoke(page, "plugin:window|scale_factor") == (True, 2)
    for query in ("inner_size", "outer_size"):
        assert invoke(page, f"plugin:window|{query}") == (True, {"width": 2000, "height": 1400})
    assert invoke(page, "plugin:webview|webview_size") == (True, {"width": 2000, "height": 1400})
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


# 100 %, 125 % and 150 % as X11 desktops state them: the resolution alone.
@pytest.mark.parametrize("dots_per_inch", [96, 120, 144])
def test_a_fractional_scale_keeps_the_page_at_its_size(vorn, display, profile, dots_per_inch):
    zoom = dots_per_inch / 96
    with x_resources(display, f"Xft.dpi:\t{dots_per_inch}\n"):
        app = vorn()
        page = open_page(app)
    where = app.geometry()
    physical = {"width": round(1000 * zoom), "height": round(700 * zoom)}
    assert (where.width, where.height) == (physical["width"], physical["height"]), where
    # The engine zooms the page; it does not change the device pixel ratio.
    assert page.evaluate("[devicePixelRatio, innerWidth, innerHeight]") == [1, *PAGE]
    told = answers(page)
    assert told["scale_factor"] == zoom, told
    assert told["inner_size"] == told["outer_size"] == told["webview_size"] == physical, told
    assert told["current_monitor"]["scaleFactor"] == zoom, told
    assert told["current_monitor"]["size"] == {"width": SCREEN[0], "height": SCREEN[1]}, told
    app.display.screenshot(profile.logs / f"dpi-{dots_per_inch}.png", crop=where)

    # The page's places are its CSS pixels times the zoom on screen: the real pointer finds the
    # maximise button there, and the window maximises.
    app.pointer().click(*centre_in_window(page, zoom, "#titlebar-maximize"))
    wait_until(lambda: invoke(page, "plugin:window|is_maximized"), 10, "the window to maximise",
               check=lambda answer: answer == (True, True))


def test_follows_a_change_of_the_desktops_scale_at_once(vorn, display, profile):
    unscaled = dpi_setting(96)
    with settings_daemon(display, profile.logs, {"Xft/DPI": unscaled}) as state:
        app = vorn()
        page = open_page(app)
        assert (app.geometry().width, app.geometry().height) == (1000, 700)
        # 150 %, 125 %, back to 100 %, and 200 % as GNOME states it on X11: a whole window scale, with
        # the unscaled resolution beside it so that nothing is zoomed twice.
        steps = [
            ({"Xft/DPI": dpi_setting(144)}, (1500, 1050), 1.5, 1),
            ({"Xft/DPI": dpi_setting(120)}, (1250, 875), 1.25, 1),
            ({"Xft/DPI": unscaled}, (1000, 700), 1, 1),
            ({"Gdk/WindowScalingFactor": 2, "Gdk/UnscaledDPI": unscaled, "Xft/DPI": dpi_setting(192)},
             (2000, 1400), 2, 2),
        ]
        for settings, size, factor, pixel_ratio in steps:
            state(settings)
            wait_until(lambda: (app.geometry().width, app.geometry().height), 10,
                       f"the window to become {size} for {settings}", check=lambda seen: seen == size)
            wait_until(lambda: page.evaluate("[devicePixelRatio, innerWidth, innerHeight]"), 10,
                       f"the page to keep its size at {settings}",
                       check=lambda seen: seen == [pixel_ratio, *PAGE])
            told = answers(page)
            assert told["scale_factor"] == factor, (settings, told)
            assert told["inner_size"] == {"width": size[0], "height": size[1]}, (settings, told)
            app.display.screenshot(profile.logs / f"xsettings-{factor}.png", crop=app.geometry())


def test_the_webview_size_leaves_out_the_window_menu_bar(vorn, display):
    with x_resources(display, "Xft.dpi:\t144\n"):
        app = vorn()
        page = open_page(app)
    kind, value = outcome(page, "(async () => { const m = window.__HULL__.menu; "
                                "const go = await m.new('normal', {id: 'go', text: '_Go'}); "
                                "const sub = await m.new('submenu', {text: '_File', items: [go[0]]}); "
                                "const bar = await m.new('menu', {items: [sub[0]]}); "
                                "await m.setAsWindowMenu(bar[0]); })()")
    assert kind == "fulfilled", value
    inner = wait_until(lambda: page_size(page), 10, "the page to make room for the menu bar",
                       check=lambda wh: wh[1] < PAGE[1])
    told = answers(page)
    ok, position = invoke(page, "plugin:webview|webview_position")
    assert ok and position["x"] == 0 and position["y"] > 0, position
    # The window keeps its size; the web view is the part below the bar, which is the page.
    assert told["inner_size"] == {"width": 1500, "height": 1050}, told
    assert told["webview_size"] == {"width": 1500, "height": 1050 - position["y"]}, (told, position)
    assert abs(told["webview_size"]["height"] - inner[1] * 1.5) < 1.5, (told, inner)
