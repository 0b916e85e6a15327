"""Thousands of real clicks and hundreds of real drags at speed: every draw in range, every drag
applied, no crash, and memory as flat afterwards as an idle program's own noise."""

from __future__ import annotations

import json
import re
import statistics
import time
from pathlib import Path

import pytest

import harness
from harness import OPENBOX_RC, Display, wait_until
from lifecycle import DEFAULT_BOUND, STAGE, STORAGE_KEY, bound_after, is_vorn_page, open_page, \
    process_tree, web_processes

# Every text the page puts into the number element, with the bound in force at that moment. The
# page's top-level variables share the global scope with this script, so the observer reads
# currentMaxRange by name; it runs as a microtask right after the event that drew the number.
RECORDER = """
window.drawn = [];
document.addEventListener("DOMContentLoaded", () => {
  new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.addedNodes)
        window.drawn.push([node.textContent, currentMaxRange]);
  }).observe(document.getElementById("number-display"), {childList: true});
});
"""

# Downward drags of 250 px take the default bound down to 0 in 20 steps of 50, the last one
# clamped; then the bound moves among small values, where a draw out of range shows at once, with
# several drags that would go below 0.
DESCENT = [250] * 20
WANDER = [-15, -40, 25, 60, -75, 15, -20, 120, -60, 35]
DRAGS = DESCENT + WANDER * 28          # 300 drags
CLICKS_PER_DRAG = 7                    # 2100 clicks
ROUNDS_PER_BATCH = 25

# Memory is compared by the part of the processes' PSS that they allocated themselves (anonymous
# and shared memory). The file-backed rest is shared with every other program that maps the same
# libraries and fonts, so its share moves whenever other WebKit programs on the machine start or
# stop: 124 to 209 MiB for one idle vorn here, with other test runs going on. The allocated part,
# sampled after a garbage collection, stayed within 1 MiB over 48 idle samples (75.5 to 76.3 MiB);
# this test's load adds about 4 MiB, the recorder's 2,100 entries included. Without the recorder,
# each further round of 700 clicks and 100 drags added less than the one before (1.0, 0.5, 0.3,
# 0.3 MiB): caches filling up, not a leak. A leak of 5 KiB per click would exceed the allowance.
ALLOWANCE_KIB = 10 * 1024
MEMORY_FIELDS = ("Pss_Anon", "Pss_Shmem")


@pytest.fixture(scope="module")
def display(tmp_path_factory):
    """The suite's display, but its window manager does not take clicks in client windows.

    openbox's click-to-focus binding grabs every press in a client window and replays it to the
    client; presses that come faster than it replays them are lost (measured here with a plain GTK
    window: up to one in six of 300 clicks 3 ms apart, none without the binding). This test is
    about the program, so it runs without that binding and counts on every click arriving.
    """
    config, count = re.subn(r'<context name="Client">.*?</context>', "", OPENBOX_RC.read_text(),
                            flags=re.S)
    assert count == 1, f"expected one client-window context in {OPENBOX_RC}"
    path = tmp_path_factory.mktemp("openbox") / "rc.xml"
    path.write_text(config)
    harness.WINDOW_MANAGERS["openbox-without-click-focus"] = ["openbox", "--config-file", str(path)]
    with Display(window_manager="openbox-without-click-focus") as d:
        yield d


def allocated_kib(root: int) -> tuple[int, int]:
    """(allocated part of PSS, whole PSS) of root and its descendants, in KiB."""
    allocated = whole = 0
    for pid in process_tree(root):
        try:
            rollup = Path(f"/proc/{pid}/smaps_rollup").read_text()
        except OSError:
            continue  # ended between the listing and the read
        for line in rollup.splitlines():
            name, _, value = line.partition(":")
            if name in MEMORY_FIELDS:
                allocated += int(value.split()[0])
            elif name == "Pss":
                whole += int(value.split()[0])
    return allocated, whole


def look(app, expression: str):
    """Evaluates expression in the page through a connection made for this look only.

    An inspector that stays attached, with the page domain enabled, costs the web process several
    times the work of the draws themselves (about 80 instead of 20 ms of CPU per click, measured
    here), so the input runs with none attached.
    """
    page = app.inspector(timeout=30, page_filter=is_vorn_page)
    try:
        return page.evaluate(expression, timeout=30)
    finally:
        page.close()


def wait_drawn(app, count: int, timeout: float = 300) -> None:
    wait_until(lambda: look(app, "drawn.length"), timeout, f"{count} numbers drawn", interval=1,
               check=lambda drawn: drawn >= count)


def settled_memory(app, count: int = 6) -> tuple[int, int, list]:
    """Median allocated and whole PSS over count samples taken after a garbage collection."""
    page = app.inspector(timeout=30, page_filter=is_vorn_page)
    try:
        page.call("Heap.gc", timeout=30)
    finally:
        page.close()
    time.sleep(2)
    samples = []
    for _ in range(count):
        samples.append(allocated_kib(app.pid))
        time.sleep(0.5)
    return (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples),
            samples)


def round_commands(x: int, y: int, dy: int) -> list[str]:
    """One drag of dy pixels from (x, y) in small quick steps, then quick clicks where it ended."""
    commands = ["mousemove", str(x), str(y), "mousedown", "1", "sleep", "0.01"]
    for step in (1, 2, 3, 4):
        commands += ["mousemove", str(x), str(y + dy * step // 4), "sleep", "0.005"]
    commands += ["mouseup", "1", "sleep", "0.005",
                 "click", "--repeat", str(CLICKS_PER_DRAG), "--delay", "3", "1"]
    return commands


def test_thousands_of_clicks_and_hundreds_of_drags(vorn):
    app = vorn()
    page = open_page(app)
    page.set_bootstrap_script(RECORDER)
    page.reload(timeout=40)
    page.wait_for("window.drawn && drawn.length === 1 && document.body.classList.contains('is-shell')",
                  timeout=40)
    page.close()  # the recorder stays in this document; see look()
    [web_process] = web_processes(app)
    g = app.geometry()
    x, y = g.x + STAGE[0], g.y + STAGE[1]

    # Warm up first (the first draws and drags allocate caches that stay), then take the baseline.
    app.display.run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "100", "--delay",
                    "3", "1", timeout=120)
    wait_drawn(app, 101)
    before, before_whole, before_samples = settled_memory(app)

    expected_bounds = []
    bound = DEFAULT_BOUND
    for start in range(0, len(DRAGS), ROUNDS_PER_BATCH):
        commands = []
        for dy in DRAGS[start:start + ROUNDS_PER_BATCH]:
            commands += round_commands(x, y, dy)
            bound = bound_after(bound, dy)
            expected_bounds += [bound] * CLICKS_PER_DRAG
        app.display.run("xdotool", *commands, timeout=300)
        wait_drawn(app, 101 + len(expected_bounds))

    drawn = look(app, "drawn.slice(101)")
    assert [b for _, b in drawn] == expected_bounds, "a drag's bound did not match its distance"
    out_of_range = [(text, b) for text, b in drawn if not (text.isdigit() and int(text) <= b)]
    assert out_of_range == [], f"{len(out_of_range)} draws out of range, e.g. {out_of_range[:5]}"
    assert look(app, f"localStorage.getItem({json.dumps(STORAGE_KEY)})") == str(bound)

    after, after_whole, after_samples = settled_memory(app)
    print(f"\nallocated PSS {before / 1024:.1f} -> {after / 1024:.1f} MiB, whole PSS "
          f"{before_whole / 1024:.1f} -> {after_whole / 1024:.1f} MiB")
    assert after <= before + ALLOWANCE_KIB, \
        f"memory grew by {(after - before) / 1024:.1f} MiB; samples (allocated, whole PSS in KiB) " \
        f"before {before_samples}, after {after_samples}"

    # No crash anywhere: the same web process still serves the page, nothing was reloaded.
    assert app.is_running() and web_processes(app) == [web_process]
    assert "reloading" not in app.stderr_text()
