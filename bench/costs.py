#!/usr/bin/python3
"""What single commands cost in the real program, sent from its page: the time from the call until
its answer (or, for an event, until the last listener ran) and the UI process's peak resident memory
while it ran.

Each case launches the program afresh on a private Xvfb display with openbox (the end-to-end
harness), lets the page settle, builds what the case needs, resets the UI process's peak resident
memory (writing 5 to /proc/<pid>/clear_refs) and then sends the one command timed. It reports the
resident memory before the command and the peak during it (VmHWM), read from /proc/<pid>/status.

    /usr/bin/python3 bench/costs.py build/test/vorn [--rounds 3] [--json out.json]

Cases:
- path|resolve of 100,000 and of 1,000,000 parts ("p0" to "p9", none absolute);
- emit of a 100 KiB text payload to 100 listeners of the page, until the last has run;
- a window menu bar of 1,000 rows, then one item appended to it (the change that is timed), and
  one row's text set.
"""
from __future__ import annotations

import argparse
import json
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "shell" / "tests" / "e2e"))

from harness import App, Display, Profile, status_kib  # noqa: E402

TIMED = """(async () => {
  const hull = window.__HULL__;
  %(setup)s
  await new Promise((done) => setTimeout(done, 300));
  window.__benchReady = true;
  while (!window.__benchGo) await new Promise((done) => setTimeout(done, 20));
  const start = performance.now();
  %(timed)s
  return performance.now() - start;
})()"""

CASES = {
    "path|resolve, 100,000 parts": {
        "setup": "const parts = Array.from({length: 100000}, (_, i) => 'p' + (i % 10));",
        "timed": "await hull.core.invoke('plugin:path|resolve', {paths: parts});",
    },
    "path|resolve, 1,000,000 parts": {
        "setup": "const parts = Array.from({length: 1000000}, (_, i) => 'p' + (i % 10));",
        "timed": "await hull.core.invoke('plugin:path|resolve', {paths: parts});",
    },
    "emit of 100 KiB to 100 listeners": {
        "setup": """const payload = 'x'.repeat(102400);
  let heard = 0, all;
  const everyone = new Promise((done) => { all = done; });
  for (let i = 0; i < 100; i++)
    await hull.event.listen('bench', () => { if (++heard === 100) all(); });""",
        "timed": "await hull.event.emit('bench', payload); await everyone;",
    },
    "menu bar of 1,000 rows: one item appended": {
        "setup": """const rows = [];
  for (let i = 0; i < 1000; i++)
    rows.push((await hull.menu.new('normal', {text: 'Row ' + i}))[0]);
  const [top] = await hull.menu.new('submenu', {text: '_Many', items: rows});
  const [bar] = await hull.menu.new('menu', {items: [top]});
  const [extra] = await hull.menu.new('normal', {text: 'One more'});
  await hull.menu.setAsWindowMenu(bar);""",
        "timed": "await hull.menu.append(top, extra);",
    },
    "menu bar of 1,000 rows: one row's text set": {
        "setup": """const rows = [];
  for (let i = 0; i < 1000; i++)
    rows.push((await hull.menu.new('normal', {text: 'Row ' + i}))[0]);
  const [top] = await hull.menu.new('submenu', {text: '_Many', items: rows});
  const [bar] = await hull.menu.new('menu', {items: [top]});
  await hull.menu.setAsWindowMenu(bar);""",
        "timed": "await hull.menu.setText(rows[500], 'Changed');",
    },
}


def run_case(binary: Path, display: Display, name: str) -> dict:
    profile = Profile()
    app = App(binary, display, profile)
    try:
        app.start()
        page = app.inspector(page_filter=lambda url: url.startswith("hull://"))
        page.wait_for("document.readyState === 'complete'", timeout=30)
        page.evaluate("void (window.__benchResult = " + TIMED % CASES[name] + ")")
        page.wait_for("window.__benchReady === true", timeout=300)
        pid = app.pid
        before = status_kib(pid, "VmRSS")
        Path(f"/proc/{pid}/clear_refs").write_text("5")
        milliseconds = page.evaluate("window.__benchGo = true, window.__benchResult", await_promise=True,
                                     timeout=600)
        peak = status_kib(pid, "VmHWM")
        return {"ms": milliseconds, "rss_before_kib": before, "peak_kib": peak}
    finally:
        app.close()
        profile.remove()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", type=Path)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", help="run the cases whose name holds this text")
    parser.add_argument("--json", type=Path)
    args = parser.parse_args()
    results: dict[str, list[dict]] = {}
    with Display() as display:
        for name in CASES:
            if args.only and args.only not in name:
                continue
            for _ in range(args.rounds):
                results.setdefault(name, []).append(run_case(args.binary.resolve(), display, name))
                last = results[name][-1]
                print(f"{name}: {last['ms']:.1f} ms, RSS {last['rss_before_kib'] / 1024:.0f} MiB, "
                      f"peak {last['peak_kib'] / 1024:.0f} MiB", flush=True)
    print()
    print("| case | time, median (min–max) | UI process: resident before → peak, median |")
    print("|---|---|---|")
    for name, runs in results.items():
        times = [run["ms"] for run in runs]
        print(f"| {name} | {statistics.median(times):.1f} ms ({min(times):.1f}–{max(times):.1f}) | "
              f"{statistics.median(r['rss_before_kib'] for r in runs) / 1024:.0f} → "
              f"{statistics.median(r['peak_kib'] for r in runs) / 1024:.0f} MiB |")
    if args.json:
        args.json.write_text(json.dumps(results, indent=2) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
