"""Light and dark follow the desktop, live: the settings portal where one answers (a stand-in on the
launch's private session bus), GTK's settings where none does. At every step the theme query, the
page's prefers-color-scheme and its painted background agree, and a change of the preference
repaints the page in place: no reload, the number and the bound stay."""

from __future__ import annotations

import queue
import subprocess
import threading
from pathlib import Path
from typing import Optional

import pytest

from harness import HarnessError, wait_until
from lifecycle import open_page

STAND_IN = Path(__file__).parent / "fixtures" / "settings_portal.py"
PREFER_DARK, PREFER_LIGHT, NO_PREFERENCE = 1, 2, 0
BACKGROUND = {"light": (255, 255, 255), "dark": (18, 18, 18)}

# What the page and the shell say about the theme, read in one go.
LOOK = """__HULL__.core.invoke("plugin:window|theme").then(theme => ({
  theme,
  dark: matchMedia("(prefers-color-scheme: dark)").matches,
  number: document.getElementById("number-display").textContent,
  bound: document.getElementById("range-max").textContent,
  sameDocument: window.themeProbe === 1,
}))"""


class PortalStandIn:
    """The stand-in portal process (fixtures/settings_portal.py), started on a launch's bus. A
    thread reads what it says: `reads` lists the methods clients called, in order."""

    def __init__(self, color_scheme: int, version: int = 2):
        self.args = ["/usr/bin/python3", str(STAND_IN), "--color-scheme", str(color_scheme),
                     "--version", str(version)]
        self.proc: Optional[subprocess.Popen] = None
        self.reads: list[str] = []
        self._lines: queue.Queue[str] = queue.Queue()

    def start(self, env: dict) -> None:
        self.proc = subprocess.Popen(self.args, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        self._expect("ready")

    def _read(self) -> None:
        for line in self.proc.stdout:
            line = line.strip()
            if line.startswith("read "):
                self.reads.append(line.split()[1])
            self._lines.put(line)
        self._lines.put("")

    def _expect(self, wanted: str, timeout: float = 10) -> None:
        while True:
            try:
                line = self._lines.get(timeout=timeout)
            except queue.Empty:
                raise HarnessError(f"the portal stand-in did not say {wanted!r} within "
                                   f"{timeout} s") from None
            if not line:
                raise HarnessError(f"the portal stand-in exited ({self.proc.poll()}) before "
                                   f"saying {wanted!r}")
            if line == wanted:
                return

    def change(self, color_scheme: int) -> None:
        self.proc.stdin.write(f"{color_scheme}\n")
        self.proc.stdin.flush()
        self._expect(f"changed {color_scheme}")

    def stop(self) -> None:
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=5)


@pytest.fixture
def portal():
    stand_ins: list[PortalStandIn] = []

    def make(color_scheme: int, version: int = 2) -> PortalStandIn:
        stand_ins.append(PortalStandIn(color_scheme, version))
        return stand_ins[-1]

    yield make
    for stand_in in stand_ins:
        stand_in.stop()


def look(page) -> dict:
    return page.evaluate(LOOK, await_promise=True, timeout=30)


def wait_theme(app, page, theme: str) -> dict:
    """Waits until the shell and the page both say `theme` and the stage is painted in it."""
    seen = wait_until(lambda: look(page), 20, f"the theme query and the page to say {theme}",
                      check=lambda s: s["theme"] == theme and s["dark"] == (theme == "dark"))
    # The background fades for 0.6 s; the stage away from the number shows where it ends.
    app.wait_pixel(40, 600, BACKGROUND[theme], tolerance=1)
    return seen


def test_follows_the_portal_while_running(vorn, profile, portal):
    # A theme named dark, so that the portal's light preference has to outvote it, and a portal that
    # says no preference hands the decision back to it.
    profile.write_gtk_settings({"gtk-theme-name": "Adwaita-dark"})
    stand_in = portal(PREFER_DARK)
    app = vorn(on_bus=stand_in.start)
    page = open_page(app)
    page.evaluate("window.themeProbe = 1")
    first = wait_theme(app, page, "dark")
    assert stand_in.reads == ["ReadOne"]

    for color_scheme, theme in [(PREFER_LIGHT, "light"), (NO_PREFERENCE, "dark"),
                                (PREFER_LIGHT, "light"), (PREFER_DARK, "dark")]:
        stand_in.change(color_scheme)
        seen = wait_theme(app, page, theme)
        assert (seen["number"], seen["bound"], seen["sameDocument"]) == \
            (first["number"], first["bound"], True), (color_scheme, seen)


def test_first_portal_version_answers_through_read(vorn, portal):
    stand_in = portal(PREFER_DARK, version=1)
    app = vorn(on_bus=stand_in.start)
    wait_theme(app, open_page(app), "dark")
    # ReadOne was refused as an unknown method before it reached the stand-in's handler.
    assert stand_in.reads == ["Read"]


# Without a portal: (case, GTK settings.ini, environment, theme)
WITHOUT_PORTAL = [
    ("nothing set", {}, {}, "light"),
    ("dark theme name", {"gtk-theme-name": "Adwaita-dark"}, {}, "dark"),
    ("GTK_THEME dark", {}, {"GTK_THEME": "Adwaita:dark"}, "dark"),
    ("GTK_THEME light over a dark preference", {"gtk-application-prefer-dark-theme": "true"},
     {"GTK_THEME": "Adwaita"}, "light"),
]


@pytest.mark.parametrize("settings, env, theme", [row[1:] for row in WITHOUT_PORTAL],
                         ids=[row[0] for row in WITHOUT_PORTAL])
def test_gtk_settings_decide_without_a_portal(vorn, profile, settings, env, theme):
    profile.write_gtk_settings(settings)
    app = vorn(env=env)
    wait_theme(app, open_page(app), theme)


def test_without_a_session_bus_gtk_settings_decide(vorn, profile):
    # No bus address and no socket in the runtime folder: there is no portal to ask, and the window
    # must not wait for one.
    profile.write_gtk_settings({"gtk-application-prefer-dark-theme": "true"})
    app = vorn(env={"DBUS_SESSION_BUS_ADDRESS": ""},
               on_bus=lambda env: (profile.runtime / "bus").unlink())
    wait_theme(app, open_page(app), "dark")
