#!/usr/bin/python3
"""What a post straight to the shell's message handler costs the UI process: its peak resident memory
and how long its main thread is held, for a 128 MiB string and for `new Array(2 ** 24)` (a few bytes
to post, millions of nulls once written out as JSON).

Each case launches the program afresh on a private Xvfb display with openbox (the end-to-end
harness), resets the UI process's peak resident memory (writing 5 to /proc/<pid>/clear_refs), has the
page post the value and then call `greet` through its transport. The shell answers in order, so the
time until that answer is how long the post held the UI process; the peak (VmHWM) less the resident
memory before is what it added.

The post is made from the page's own script world, as any page script can, and from the shell's
world "hull" (through the inspector), as only a web process that page script had taken over could:
the shell registers its handler there alone, and the engine itself then still pays for carrying the
value into the UI process.

    /usr/bin/python3 bench/direct_post.py build/test/shell/vorn [--rounds 2] [--world page|hull]
"""
from __future__ import annotations

import argparse
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "shell" / "tests" / "e2e"))

from harness import App, Display, Profile, status_kib  # noqa: E402

VALUES = {
    "128 MiB string": "'x'.repeat(128 * 1024 * 1024)",
    "new Array(2 ** 24)": "new Array(2 ** 24)",
}

POST = """setTimeout(() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hull;
  window.__posted = typeof handler;
  if (handler) handler.postMessage(%s).catch(() => {});
}, 0)"""


def run_case(binary: Path, display: Display, value: str, world: str) -> dict:
    profile = Profile()
    app = App(binary, display, profile)
    try:
        app.start()
        page = app.inspector(page_filter=lambda url: url.startswith("hull://"))
        page.wait_for("document.readyState === 'complete' && typeof window.__HULL__ === 'object'", timeout=30)
        pid = app.pid
        before = status_kib(pid, "VmRSS")
        Path(f"/proc/{pid}/clear_refs").write_text("5")
        started = time.monotonic()
        page.evaluate(POST % VALUES[value], world=None if world == "page" else world)
        page.evaluate("__HULL__.core.invoke('greet', {name: 'x'})", await_promise=True, timeout=600)
        held = time.monotonic() - started
        posted = page.evaluate("window.__posted", world=None if world == "page" else world)
        peak = status_kib(pid, "VmHWM")
        return {"held_s": held, "grew_mib": (peak - before) / 1024, "handler": posted}
    finally:
        app.close()
        profile.remove()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", type=Path)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--world", choices=["page", "hull"], default="page")
    args = parser.parse_args()
    rows = []
    with Display() as display:
        for value in VALUES:
            runs = []
            for _ in range(args.rounds):
                runs.append(run_case(args.binary.resolve(), display, value, args.world))
                last = runs[-1]
                print(f"{value} from the {args.world} world: handler {last['handler']}, held {last['held_s']:.2f} s, "
                      f"peak +{last['grew_mib']:.0f} MiB", flush=True)
            rows.append((value, runs))
    print()
    print(f"| posted from the {args.world} world | UI process held, median (min–max) | peak growth, median |")
    print("|---|---|---|")
    for value, runs in rows:
        held = [run["held_s"] for run in runs]
        print(f"| {value} | {statistics.median(held):.2f} s ({min(held):.2f}–{max(held):.2f}) | "
              f"+{statistics.median(run['grew_mib'] for run in runs):.0f} MiB |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
