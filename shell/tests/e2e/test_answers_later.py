"""Commands that answer later never hold the window.

A file manager that never answers (fixtures/file_manager.py, on the launch's own session bus) keeps
a reveal waiting for its 5-second timeout, and an 8192 × 8192 image decodes meanwhile; real clicks
still draw numbers and the title bar still moves the window. The reveal then falls back to opening
the folder (with fixtures/url_catcher.sh as the profile's folder handler) and the image answers with
its size. Paths that are no image file (a FIFO no one writes to, a folder, a file that has gone) are
refused with their reason, and the window goes on answering.
"""

from __future__ import annotations

import json
import os
import queue
import subprocess
import threading
import time
from pathlib import Path

import pytest

from fixtures.module_app import ORIGIN, invoke
from harness import App, Geometry, Profile, wait_until
from test_opener import register_catcher

gi = pytest.importorskip("gi")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

FILE_MANAGER = Path(__file__).parent / "fixtures" / "file_manager.py"
TOLERANCE = 2  # pixels a window manager may round a move by
NUMBER = "document.getElementById('number-display').textContent"


class SilentFileManager:
    """The stand-in file manager, started on a launch's bus; `calls` lists what it was asked."""

    def __init__(self):
        self.proc: subprocess.Popen | None = None
        self.lines: queue.Queue[str] = queue.Queue()
        self.calls: list[str] = []

    def start(self, env: dict) -> None:
        self.proc = subprocess.Popen(["/usr/bin/python3", str(FILE_MANAGER)], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        assert self.lines.get(timeout=20) == "ready"

    def _read(self) -> None:
        for line in self.proc.stdout:
            line = line.strip()
            if line.startswith("ShowItems"):
                self.calls.append(line)
            self.lines.put(line)

    def stop(self) -> None:
        if self.proc is not None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
            self.proc.stdout.close()


def write_png(path: Path, width: int, height: int) -> None:
    pixbuf = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, width, height)
    pixbuf.fill(0x3366_99ff)
    pixbuf.savev(str(path), "png", [], [])


@pytest.fixture(scope="module")
def launched(request, display, vorn_binary):
    profile = Profile()
    record = register_catcher(profile, ["inode/directory"])  # the fallback opens the folder
    big = profile.root / "big.png"
    write_png(big, 8192, 8192)
    file_manager = SilentFileManager()
    app = App(vorn_binary, display, profile, on_bus=file_manager.start)
    failures_before = request.session.testsfailed
    app.start()
    try:
        page = app.inspector(timeout=40, page_filter=lambda url: url.startswith(ORIGIN + "/"))
        page.wait_for("document.readyState === 'complete' && typeof window.__HULL__ === 'object'"
                      f" && {NUMBER} !== ''", timeout=40)
        yield app, page, file_manager, record, big
    finally:
        if request.session.testsfailed > failures_before:
            print("\n--- vorn stderr, last lines ---\n"
                  + "\n".join(app.stderr_text().splitlines()[-40:]))
        survivors = app.close()
        file_manager.stop()
        profile.remove()
        assert not survivors, f"processes outlived vorn: {survivors}"


def start_call(page, name: str, call: str) -> None:
    """Sends call (a promise) from the page without waiting; window.__calls[name] follows it."""
    page.evaluate(f"""(() => {{
        window.__calls = window.__calls || {{}};
        const entry = window.__calls[{json.dumps(name)}] = {{state: 'pending'}};
        Promise.resolve({call}).then(v => {{ entry.state = 'fulfilled'; entry.value = v; }},
                                     e => {{ entry.state = 'rejected'; entry.value = e; }});
        return true;
    }})()""")


def state(page, name: str) -> str:
    return page.evaluate(f"window.__calls[{json.dumps(name)}].state")


def click_draws(app, page) -> None:
    """A real click in the middle of the window draws a new number (its text node is replaced)."""
    page.evaluate("window.__drawn = false; new MutationObserver((_, o) => { __drawn = true; o.disconnect(); })"
                  f".observe(document.getElementById('number-display'), {{childList: true}}); true")
    app.pointer().click(500, 400)
    page.wait_for("__drawn", timeout=10)


def title_bar_moves(app, page, dx: int, dy: int) -> None:
    start = app.geometry()
    pointer = app.pointer()
    pointer.move(400, 16)
    page.evaluate("window.__pressed = false;"
                  " addEventListener('mousedown', () => { __pressed = true; }, {capture: true, once: true}); true")
    with pointer.held():
        page.wait_for("__pressed", timeout=10)
        pointer.move_by_steps(dx, dy)
        wait_until(app.geometry, 10, "the window to follow the pointer",
                   check=lambda g: abs(g.x - start.x - dx) <= TOLERANCE and abs(g.y - start.y - dy) <= TOLERANCE)


def test_a_silent_file_manager_and_a_large_decode_leave_the_window_answering(launched):
    app, page, file_manager, record, big = launched
    folder = app.profile.home / "reports"
    folder.mkdir(exist_ok=True)
    item = folder / "summary.txt"
    item.write_text("numbers\n")

    sent = time.monotonic()
    start_call(page, "reveal", f"__HULL__.opener.revealItemInDir({json.dumps(str(item))})")
    start_call(page, "image", f"__HULL__.core.invoke('plugin:image|from_path', {{path: {json.dumps(str(big))}}})")
    wait_until(lambda: file_manager.calls, 10, "the file manager to be asked")
    assert file_manager.calls == [f"ShowItems {item.as_uri()}"]

    # While both wait, the window takes real clicks and moves with its title bar.
    click_draws(app, page)
    assert state(page, "image") == "pending", \
        "the image was answered before a click got through: the window waited for the decode"
    title_bar_moves(app, page, 120, 70)
    click_draws(app, page)
    assert state(page, "reveal") == "pending"
    assert time.monotonic() - sent < 5, "the window was not answering while the file manager was silent"
    title_bar_moves(app, page, -120, -70)
    click_draws(app, page)

    # The file manager's time runs out: the folder is opened instead and the call is answered.
    page.wait_for("__calls.reveal.state !== 'pending' && __calls.image.state !== 'pending'", timeout=60)
    assert page.evaluate("__calls.reveal") == {"state": "fulfilled", "value": None}
    assert time.monotonic() - sent >= 4.5
    wait_until(lambda: record.read_text().splitlines() if record.exists() else [], 20,
               "the folder to be opened", check=lambda lines: lines == [str(folder)])
    image = page.evaluate("__calls.image")
    assert image["state"] == "fulfilled", image
    assert invoke(page, "plugin:image|size", json.dumps({"rid": image["value"]})) == \
        ("fulfilled", {"width": 8192, "height": 8192})
    assert invoke(page, "plugin:resources|close", json.dumps({"rid": image["value"]})) == ("fulfilled", None)


def test_paths_that_are_no_image_file_are_refused_and_the_window_goes_on(launched):
    app, page, _, _, _ = launched
    room = app.profile.root / "paths"
    room.mkdir(exist_ok=True)
    fifo = room / "pipe.png"
    if not fifo.exists():
        os.mkfifo(fifo)
    vanishing = room / "vanishing.png"
    write_png(vanishing, 2, 2)

    def from_path(path: Path):
        return invoke(page, "plugin:image|from_path", json.dumps({"path": str(path)}))

    prefix = "invalid args `path` for command `from_path`: "
    kept = from_path(vanishing)
    assert kept[0] == "fulfilled", kept
    vanishing.unlink()
    cases = [
        (fifo, f"`{fifo}` is not a regular file"),
        (room, f"`{room}` is a folder, not an image file"),
        (vanishing, f"there is no file at `{vanishing}`"),
    ]
    for path, reason in cases:
        assert from_path(path) == ("rejected", prefix + reason)
        click_draws(app, page)
    # The image read before its file went is still there.
    assert invoke(page, "plugin:image|size", json.dumps({"rid": kept[1]})) == \
        ("fulfilled", {"width": 2, "height": 2})


def click_to_draw(app, page) -> float:
    """Seconds from a real click in the window until the page has drawn its new number."""
    page.evaluate("window.__drawnAt = 0; new MutationObserver((_, o) => { __drawnAt = Date.now(); o.disconnect(); })"
                  ".observe(document.getElementById('number-display'), {childList: true}); true")
    clicked = time.time()
    app.pointer().click(500, 400)
    page.wait_for("__drawnAt > 0", timeout=30)
    time.sleep(0.15)
    return page.evaluate("__drawnAt") / 1000 - clicked


def test_a_page_fetching_the_largest_pixels_in_a_loop_never_holds_the_window(launched):
    """The pixels of an 8192 × 8192 image (256 MiB) are fetched again and again; real clicks draw
    their numbers meanwhile about as fast as with nothing fetched, and the title bar moves the window."""
    app, page, _, _, big = launched
    made = invoke(page, "plugin:image|from_path", json.dumps({"path": str(big)}), timeout=120)
    assert made[0] == "fulfilled", made
    rid = made[1]
    page.evaluate(f"""(() => {{
        const size = 8192 * 8192 * 4;
        window.__fetch = {{rounds: 0, stop: false, fault: null}};
        (async () => {{
            while (!__fetch.stop) {{
                const pixels = await __HULL__.core.invoke('plugin:image|rgba', {{rid: {rid}}});
                if (!(pixels instanceof Uint8Array) || pixels.length !== size || pixels[0] !== 0x33
                    || pixels[size - 2] !== 0x99 || pixels[size - 1] !== 0xff)
                    throw new Error('wrong pixels: ' + (pixels && pixels.length));
                __fetch.rounds++;
            }}
        }})().catch(e => {{ __fetch.fault = String(e); }});
        return true;
    }})()""")
    page.wait_for("__fetch.rounds >= 1 || __fetch.fault !== null", timeout=60)
    assert page.evaluate("__fetch.fault") is None

    latencies = [click_to_draw(app, page) for _ in range(5)]
    rounds_before_moves = page.evaluate("__fetch.rounds")
    title_bar_moves(app, page, 120, 70)
    title_bar_moves(app, page, -120, -70)
    page.wait_for(f"__fetch.rounds > {rounds_before_moves} || __fetch.fault !== null", timeout=60)
    page.evaluate("__fetch.stop = true")
    assert page.evaluate("__fetch.fault") is None
    # A click's own cost (starting the pointer tool, the event's way through the X server) is 0.15 to
    # 0.25 s on a loaded machine, measured here with nothing fetched. The fetches may add little to it;
    # a copy on a main thread added seconds.
    idle = [click_to_draw(app, page) for _ in range(3)]
    assert max(latencies) <= max(0.3, max(idle) + 0.2), \
        f"clicks took {[round(t, 3) for t in latencies]} s to draw while pixels were fetched" \
        f" ({[round(t, 3) for t in idle]} s with nothing fetched)"
    assert invoke(page, "plugin:resources|close", json.dumps({"rid": rid})) == ("fulfilled", None)
