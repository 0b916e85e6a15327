"""Steps of vorn's life that the fault, persistence and load tests share.

Each drives the real program the way a person does (real pointer input, the page's own close
button) and reads the page's state through the inspector: its top-level variables by name and the
stored bound under the page's storage key.
"""

from __future__ import annotations

import json
import os
from pathlib import Path

from harness import (App, Inspector, InspectorError, JSException, Profile, ProgramGone, WaitTimeout,
                     wait_until)

STORAGE_KEY = "vorn_max_range"
DEFAULT_BOUND = 999
PX_PER_STEP = 5
# A press in the middle of the window: below the 32-px title bar, above the range box.
STAGE = (500, 420)

READY = ("document.readyState === 'complete' && document.body.classList.contains('is-shell') "
         "&& display.classList.contains('animate-trigger')")


def is_vorn_page(url: str) -> bool:
    return url.startswith("hull://")


def open_page(app: App, timeout: float = 40.0) -> Inspector:
    """Waits until the page has loaded and drawn its first number; returns its inspector."""
    page = app.inspector(timeout=timeout, page_filter=is_vorn_page)
    page.wait_for(READY, timeout=timeout)
    return page


def reopen_page(app: App, timeout: float = 40.0) -> Inspector:
    """The page's inspector after its web process was replaced, once the new page is ready.

    A web process that dies takes its inspector target with it; the new page shows up as a new
    listing, so the old connection is dropped and a new one made until the new page answers.
    """
    def probe():
        current = app.inspector(timeout=5, page_filter=is_vorn_page)
        try:
            ready = current.evaluate(READY, timeout=3)
        except ProgramGone:
            if not app.is_running():
                raise
            ready = False
        except (WaitTimeout, InspectorError, JSException):
            ready = False  # the old target, or the new page before its script has run
        if ready:
            return current
        current.close()
        raise InspectorError("the page is not back yet")

    return wait_until(probe, timeout, "the page to load again and draw a number", interval=0.1)


def bound_after(bound: int, dy: int) -> int:
    """The bound after a drag of dy pixels (negative: up) from a press with the given bound."""
    return max(0, bound + (-dy) // PX_PER_STEP)


def drag_and_save(app: App, page: Inspector, dy: int) -> int:
    """Drags vertically by dy pixels with the real pointer and waits until the page has saved the
    new bound; returns it."""
    expected = bound_after(page.evaluate("currentMaxRange"), dy)
    x, y = STAGE
    app.pointer().drag(x, y, x, y + dy, steps=4, step_delay=0.01, hold=0.03)
    page.wait_for(f"!isDragging && localStorage.getItem({json.dumps(STORAGE_KEY)}) === "
                  f"{json.dumps(str(expected))}", timeout=20)
    return expected


def close_by_button(app: App, page: Inspector) -> int:
    """Clicks the page's close button with the real pointer; returns the exit status."""
    box = page.evaluate("document.getElementById('titlebar-close').getBoundingClientRect().toJSON()")
    app.pointer().click(round(box["x"] + box["width"] / 2), round(box["y"] + box["height"] / 2),
                        hold=0.03)
    return app.wait_exit(timeout=30)


# Processes ---------------------------------------------------------------------------------------


def _stat_fields(pid: int) -> list[str]:
    stat = Path(f"/proc/{pid}/stat").read_text()
    # The command name sits in parentheses and may itself hold spaces or parentheses.
    return stat[stat.rindex(")") + 2:].split()


def process_tree(root: int) -> list[int]:
    """root and all its live descendants, by parent links."""
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fields = _stat_fields(int(entry))
        except (OSError, ValueError):
            continue
        if fields[0] not in ("Z", "X"):
            children.setdefault(int(fields[1]), []).append(int(entry))
    tree, pending = [], [root]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending += children.get(pid, [])
    return tree


# The processes WebKit starts for the program: its network and web processes, the sandbox's
# launcher around the web process, and the bus filter the sandbox talks through. (The kernel shows
# at most 15 characters of a command name.)
ENGINE_HELPERS = ("WebKit", "bwrap", "xdg-dbus-proxy")


def is_engine_helper(name: str) -> bool:
    return name.startswith(ENGINE_HELPERS)


def web_processes(app: App) -> list[int]:
    """WebKit's web content processes started by the program (inside the sandbox's launcher, when
    the sandbox is on)."""
    names = dict(app.processes())
    return [pid for pid in process_tree(app.pid)[1:]
            if names.get(pid, "").startswith("WebKitWebProces")]


def make_default_handler(profile: Profile, desktop_id: str, exec_line: str, types: list[str]) -> None:
    """Installs a desktop entry that runs `exec_line` and makes it the profile's default handler of
    `types` (MIME types and x-scheme-handler/... names), as a user's configuration would."""
    applications = profile.data / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / desktop_id).write_text(
        f"[Desktop Entry]\nType=Application\nName={desktop_id}\nNoDisplay=true\n"
        f"Exec={exec_line}\nMimeType={';'.join(types)};\n")
    (profile.config / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"{kind}={desktop_id}\n" for kind in types))
