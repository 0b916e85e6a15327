"""vorn under Wayland: a headless weston as the compositor (GDK_BACKEND=wayland, no DISPLAY). The
page loads and commands go both ways through the shell.

Real input cannot be given here: weston's headless backend has no seat that a test can drive (xdotool
speaks X only), so the title bar's move and its double-press maximise, which need a real press, are
not tested under Wayland; maximising goes through the window command instead, and the window's
answers come from the compositor's configure events."""

from __future__ import annotations

import shutil
import subprocess

import pytest

from harness import wait_until
from lifecycle import open_page
from test_sections import invoke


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
