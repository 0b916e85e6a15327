#!/usr/bin/python3
"""Measures how long after a drag's release a hard kill can still lose the bound the drag saved.

Not a test: run it by hand, from the top of the repository, after building vorn:

    VORN_BINARY=$PWD/build/vorn /usr/bin/python3 shell/tests/e2e/measure_hard_kill.py \\
        [--repeats 4] [--delays 0,50,100,...] [--writes 20] [--output docs/hard-kill.md]

Each trial drags the bound with the real pointer, waits a given time after the release, sends
SIGKILL to every process of vorn at once (vorn and WebKit's helpers, so nothing can write anything
out), starts vorn again on the same data folder and reads the bound it restores: the new one (kept),
the one from before the drag (lost), or anything else (reported as is). The restart of one trial
is the start of the next. The delays are swept in turn, repeats times, so a change in the machine's
load spreads over all of them.

Separately, without killing anything, it times when the local-storage database file changes after
a release: that is when WebKit's network process commits the write to disk.

The results are written as a Markdown report (default docs/hard-kill.md).
"""

from __future__ import annotations

import argparse
import datetime
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness import App, Display, Profile, wait_until  # noqa: E402
from lifecycle import STAGE, bound_after, open_page  # noqa: E402

DEFAULT_DELAYS = [0, 25, 50, 100, 200, 300, 400, 450, 500, 550, 600, 750, 1000, 1500, 2000, 3000]
# Alternately up by 60 px (+12) and down by 35 px (-7): the bound before and after a drag always
# differ, so a restored value tells which of them survived.
DRAGS = (-60, 35)
REPO = Path(__file__).resolve().parents[3]


def drag(app: App, dy: int) -> float:
    """Drags by dy pixels with the real pointer; returns the moment of the release."""
    x, y = STAGE
    app.pointer().drag(x, y, x, y + dy, steps=4, step_delay=0.01, hold=0.03)
    return time.monotonic()  # xdotool exits right after sending the release


class Run:
    def __init__(self, binary: Path, display: Display):
        self.binary = binary
        self.display = display
        self.profile = Profile()
        self.app: App | None = None
        self.bound = 0
        self.drags = 0

    def start(self) -> int:
        self.app = App(self.binary, self.display, self.profile).start()
        page = open_page(self.app)
        self.bound = page.evaluate("currentMaxRange")
        page.close()  # no inspector attached while the drag is made and the write happens
        return self.bound

    def next_drag(self) -> tuple[int, float]:
        dy = DRAGS[self.drags % 2]
        self.drags += 1
        target = bound_after(self.bound, dy)
        return target, drag(self.app, dy)

    def kill_trial(self, delay_ms: int) -> tuple[float, str]:
        """One trial; returns the actual delay of the kill after the release and the outcome."""
        before = self.bound
        target, released = self.next_drag()
        time.sleep(max(0.0, released + delay_ms / 1000 - time.monotonic()))
        actual = (time.monotonic() - released) * 1000
        self.app.kill()
        self.app.close()
        restored = self.start()
        if restored == target:
            return actual, "kept"
        if restored == before:
            return actual, "lost"
        return actual, f"other ({restored}; before {before}, saved {target})"

    def write_timing(self) -> float:
        """Milliseconds from a release until the local-storage write-ahead log changes on disk.

        The database is created at the first write of a fresh data folder, within milliseconds;
        call this only once a value has been stored, so that what changes is the value's commit.
        """
        folder = self.profile.data / "org.vorn.vorn"

        def stamp():
            return sorted((p.name, p.stat().st_mtime_ns, p.stat().st_size)
                          for p in folder.rglob("*.localstorage-wal"))

        old = stamp()
        target, released = self.next_drag()
        wait_until(stamp, 10, "the local-storage files to change", interval=0.002,
                   check=lambda now: now != old)
        elapsed = (time.monotonic() - released) * 1000
        self.bound = target
        time.sleep(1)  # a commit touches the log more than once; the next timing starts after it
        return elapsed

    def stop(self) -> None:
        if self.app is not None:
            self.app.close()
        self.profile.remove()


def webkit_version() -> str:
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "libwebkit2gtk-4.1-0"],
                         capture_output=True, text=True)
    return out.stdout.strip() or "unknown"


def report(delays, results, writes, started, load_before, load_after, repeats) -> str:
    rows = []
    losing = []
    for delay in delays:
        trials = results[delay]
        lost = sum(1 for _, outcome in trials if outcome == "lost")
        other = [outcome for _, outcome in trials if outcome not in ("kept", "lost")]
        kept = len(trials) - lost - len(other)
        actual = statistics.median(a for a, _ in trials)
        if lost or other:
            losing.append(delay)
        rows.append(f"| {delay} | {actual:.0f} | {len(trials)} | {kept} | {lost} | "
                    f"{'; '.join(other) or '-'} |")
    if losing:
        last_losing = max(losing)
        safe = [d for d in delays if d > last_losing]
        window = (f"A hard kill up to **{last_losing} ms** after the release lost the bound in at "
                  f"least one trial; "
                  + (f"from {safe[0]} ms on, every trial kept it." if safe else
                     "no delay measured was long enough for every trial to keep it."))
    else:
        window = "No trial lost the bound, at any delay measured."
    write_lines = ""
    if writes:
        ordered = sorted(writes)
        write_lines = (
            f"Release to the write-ahead log changing on disk, {len(writes)} drags without a kill: "
            f"median {statistics.median(ordered):.0f} ms, fastest {ordered[0]:.0f} ms, slowest "
            f"{ordered[-1]:.0f} ms.\n")
    return f"""# How long a hard kill after a drag can lose the saved bound

Measured on {started:%Y-%m-%d %H:%M} with `shell/tests/e2e/measure_hard_kill.py`, which wrote this
file; WebKitGTK {webkit_version()}, {os.cpu_count()} cores, load average {load_before:.1f} at the start
and {load_after:.1f} at the end (other test runs shared the machine).

## Method

Each trial drags the bound with the real pointer (xdotool on a private Xvfb display), waits the
given delay after the release, sends SIGKILL to every process of vorn at once (vorn and WebKit's
network and web processes, so none can write anything out), starts vorn again on the same data
folder and reads the bound it restores. The delays were swept in turn, {repeats} times. "Actual" is
the median of the measured delays between the release and the kill.

| delay (ms) | actual (ms) | trials | kept | lost | other |
|---:|---:|---:|---:|---:|---|
{chr(10).join(rows)}

{window}

{write_lines}
## Why there is a window

The page saves the bound with `localStorage.setItem` when the drag ends. WebKit keeps local storage
in its network process, not in the page's process and not in vorn: the page's process hands the
write over, and the network process stores it in an SQLite database under the data folder
(`localstorage/`, in write-ahead-log mode). It does not commit each write at once: the log on disk
changes about half a second after the release (the timing above), the same boundary the kill
trials show. Until that commit the new value lives only in the memory of WebKit's processes, and a
SIGKILL of all of them loses it. Once the commit is in the log, a kill of every process no longer
loses it: SQLite replays the log at the next start.

A clean end (the close button, or SIGTERM, SIGINT or SIGHUP, which vorn turns into the same orderly
shutdown) closes the web view and lets the network process write everything out first, so it does
not lose the bound; the end-to-end tests check this for each of the three signals, sent to the
whole process group.

## Can vorn shorten it?

Not without harm. The delay is WebKit's own, inside its network process, and WebKitGTK's public
interface (web context, website data manager, settings) has no call that flushes or commits local
storage and no setting for the delay. Keeping the bound somewhere else as well (a file of vorn's own,
written and synced by a native command) would close the window, but the program keeps no files of
its own and the page knows nothing of such a command; it would be a second copy of the bound to keep
in step, for a loss that needs every process killed at once within half a second of a drag. What
vorn does control, and does, is that the ordinary ways of ending it (the close button; SIGTERM,
SIGINT and SIGHUP, also when sent to the whole process group as a terminal does) go through the
clean shutdown that writes the value out. A kill that gives no process a chance to run (SIGKILL of
all of them at once) within the window above loses only the last drag: the bound from before it is
restored.
"""


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeats", type=int, default=4)
    parser.add_argument("--delays", default=",".join(map(str, DEFAULT_DELAYS)),
                        help="comma-separated delays in ms after the release")
    parser.add_argument("--writes", type=int, default=20,
                        help="drags to time the database write for (0: none)")
    parser.add_argument("--output", type=Path, default=REPO / "docs" / "hard-kill.md")
    args = parser.parse_args()
    binary = os.environ.get("VORN_BINARY")
    if not binary or not os.access(binary, os.X_OK):
        parser.error("set VORN_BINARY to the built vorn executable")
    delays = sorted({int(d) for d in args.delays.split(",")})

    started = datetime.datetime.now()
    load_before = os.getloadavg()[0]
    results = {delay: [] for delay in delays}
    writes = []
    with Display() as display:
        run = Run(Path(binary), display)
        try:
            run.start()
            if args.writes:
                # The first write of a fresh data folder creates the database; that is not timed.
                run.bound, _ = run.next_drag()
                time.sleep(2)
            for index in range(args.writes):
                writes.append(run.write_timing())
                print(f"write {index + 1}/{args.writes}: {writes[-1]:.0f} ms", flush=True)
            for repeat in range(args.repeats):
                for delay in delays:
                    actual, outcome = run.kill_trial(delay)
                    results[delay].append((actual, outcome))
                    print(f"repeat {repeat + 1}, delay {delay} ms (actual {actual:.0f}): {outcome}",
                          flush=True)
        finally:
            run.stop()
    text = report(delays, results, writes, started, load_before, os.getloadavg()[0], args.repeats)
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_text(text)
    print(f"wrote {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
