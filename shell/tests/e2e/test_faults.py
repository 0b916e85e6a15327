"""Faults from outside the program: termination signals, a web process that dies, a crash loop.

Every case ends with the program's own exit status and with the bound that was saved before the
fault, read back from a fresh start or from the page that came back.
"""

from __future__ import annotations

import os
import re
import signal
import subprocess
import time

import pytest

from harness import WaitTimeout, wait_until
from lifecycle import drag_and_save, make_default_handler, open_page, reopen_page, web_processes

# GLib's format for warnings, criticals and errors: "(vorn:1234): Gtk-WARNING **: ...".
GLIB_COMPLAINT = re.compile(r"\b(WARNING|CRITICAL|ERROR) \*\*")

# Where the number stands in the 1000 x 700 window, title bar excluded.
NUMBER_AREA = (200, 216, 600, 300)  # x, y, width, height


# The web process's own connection to the remote inspector, which exists only because the tests
# turn the inspector server on: from inside the sandbox's network namespace it cannot reach the
# server, and the page is inspected through the UI process all the same.
INSPECTOR_TOOLING = "RemoteInspector failed to connect to inspector server"


def glib_complaints(app) -> list[str]:
    return [line for line in app.stderr_text().splitlines()
            if GLIB_COMPLAINT.search(line) and INSPECTOR_TOOLING not in line]


def drawn_share(app, shot) -> float:
    """The share of the number area that is not background, as the screen shows it."""
    app.screenshot(shot)
    background = app.pixel(20, 680)  # a corner of the stage, never under the number
    x, y, width, height = NUMBER_AREA
    out = subprocess.run(
        ["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-alpha", "set",
         "-fuzz", "15%", "-transparent", "rgb({},{},{})".format(*background),
         "-channel", "A", "-separate", "-format", "%[fx:mean]", "info:"],
        capture_output=True, text=True, timeout=30, check=True)
    return float(out.stdout)


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP],
                         ids=lambda sig: sig.name)
def test_a_termination_signal_to_the_whole_group_ends_vorn_like_its_close_button(vorn, sig):
    app = vorn()
    page = open_page(app)
    saved = drag_and_save(app, page, dy=-60)

    # Sent to the whole process group, as a terminal does for Ctrl+C or a hang-up: WebKit's helper
    # processes get it too, and must not die before the saved bound is written out.
    os.killpg(app.pid, sig)
    assert app.wait_exit(timeout=30) == 0
    app.wait_all_gone(timeout=15)
    assert glib_complaints(app) == []

    restored = open_page(vorn()).evaluate("currentMaxRange")
    assert restored == saved, f"the bound {saved} saved just before {sig.name} was not restored"


def test_the_helpers_leave_when_vorn_itself_is_killed(vorn):
    # The helpers ignore group termination signals, so nothing but their link to vorn ends them.
    app = vorn()
    open_page(app)
    os.kill(app.pid, signal.SIGKILL)
    app.wait_all_gone(timeout=15)


def test_a_killed_web_process_is_replaced_and_the_page_comes_back(vorn, tmp_path):
    app = vorn()
    page = open_page(app)
    saved = drag_and_save(app, page, dy=-60)
    [first] = web_processes(app)

    os.kill(first, signal.SIGKILL)
    page = reopen_page(app)

    replacement = web_processes(app)
    assert len(replacement) == 1 and replacement != [first], replacement
    state = page.evaluate("({bound: currentMaxRange, shown: display.textContent})")
    assert state["bound"] == saved
    assert state["shown"].isdigit() and int(state["shown"]) <= saved, state
    wait_until(lambda: drawn_share(app, tmp_path / "window.png"), 20,
               "the new number on screen", interval=0.2, check=lambda share: share > 0.005)
    assert app.is_running()


def test_a_crash_loop_stops_the_reloads_and_vorn_still_closes_cleanly(vorn):
    app = vorn()
    open_page(app)

    # Three crashes in a row are answered with one reload each. Each kill waits for the page to
    # be back: a web process killed while it is still being started takes WebKit's own launcher
    # down with it, which is not the fault under test here.
    crashes = []
    for _ in range(3):
        [process] = web_processes(app)
        os.kill(process, signal.SIGKILL)
        crashes.append(time.monotonic())
        reopen_page(app)
        assert len(web_processes(app)) == 1

    [process] = web_processes(app)
    os.kill(process, signal.SIGKILL)
    crashes.append(time.monotonic())
    assert crashes[-1] - crashes[0] < 30, \
        f"the four crashes took {crashes[-1] - crashes[0]:.1f} s, longer than the reload guard's window"

    # The fourth crash within the guard's window is not answered: no web process comes back.
    wait_until(lambda: process not in web_processes(app), 10, f"the killed process {process} to go")
    with pytest.raises(WaitTimeout):
        wait_until(lambda: web_processes(app), 5, "a web process")
    assert app.is_running()

    os.kill(app.pid, signal.SIGTERM)
    assert app.wait_exit(timeout=30) == 0
    app.wait_all_gone(timeout=15)


def test_programs_opened_for_the_page_end_on_the_usual_signals(vorn, profile):
    # The helpers' shield from group signals must not pass on to what the opener starts.
    report = profile.root / "handler-status.txt"
    handler = profile.root / "fake-mail.sh"
    handler.write_text("#!/bin/sh\n"
                       f"grep '^SigBlk:' /proc/self/status > '{report}.tmp'\n"
                       f"mv '{report}.tmp' '{report}'\n")
    handler.chmod(0o755)
    make_default_handler(profile, "fake-mail.desktop", f"{handler} %u", ["x-scheme-handler/mailto"])

    page = open_page(vorn())
    page.evaluate("__HULL__.core.invoke('plugin:opener|open_url', {url: 'mailto:a@example.org'})",
                  await_promise=True)
    wait_until(report.exists, 20, f"the fake mail program to write {report}")
    blocked = int(report.read_text().split()[1], 16)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        assert not blocked & (1 << (sig - 1)), f"{sig.name} is blocked in the opened program"
