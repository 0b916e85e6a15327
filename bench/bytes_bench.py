#!/usr/bin/python3
"""Bytes through the command bridge: `plugin:image|rgba` of a large image, and `plugin:image|new`
with its pixels, timed in the page and with the UI process's peak memory.

    /usr/bin/python3 bench/bytes_bench.py --binary build/bench/shell/vorn [--size 2048] [--rounds 5]

The program runs on a private X display from the end-to-end harness with a fresh profile. The page
makes one image of size × size pixels from a Uint8Array, then asks for its pixels `rounds` times. Each
call is timed in the page, from just before `invoke` until its promise has settled with the bytes.
Before each call the UI process's peak resident size is reset (`5` written to
/proc/<pid>/clear_refs), so its VmHWM afterwards less its VmRSS before is what the call added at its
peak; one copy of the pixels is size × size × 4 bytes.
"""

from __future__ import annotations

import argparse
import json
import statistics
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "shell" / "tests" / "e2e"))

from harness import App, Display, Profile  # noqa: E402

MIB = 1024 * 1024


def status_kib(pid: int, field: str) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/{pid}/status")


def reset_peak(pid: int) -> None:
    Path(f"/proc/{pid}/clear_refs").write_text("5")


def timed_call(page, expression: str) -> dict:
    """Runs expression (a promise) in the page: {ms, length} of its settled value, or the error."""
    return page.evaluate(f"""(async () => {{
        const start = performance.now();
        const value = await {expression};
        const ms = performance.now() - start;
        return {{ ms, length: value && value.length, tag: Object.prototype.toString.call(value) }};
    }})()""", await_promise=True, timeout=600)


def measure(page, pid: int, expression: str) -> dict:
    before = status_kib(pid, "VmRSS")
    reset_peak(pid)
    result = timed_call(page, expression)
    result["peak_growth_mib"] = (status_kib(pid, "VmHWM") - before) / 1024
    return result


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", type=Path, default=ROOT / "build" / "test" / "vorn")
    parser.add_argument("--size", type=int, default=2048)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    size = args.size
    pixels_mib = size * size * 4 / MIB
    with Display() as display:
        profile = Profile()
        app = App(args.binary.resolve(), display, profile).start()
        try:
            page = app.inspector(timeout=60, page_filter=lambda url: url.startswith("hull://"))
            page.wait_for("document.readyState === 'complete' && typeof window.__HULL__ === 'object'", timeout=60)
            pid = app.pid
            page.evaluate(f"void (window.__pixels = new Uint8Array({size} * {size} * 4).map((_, i) => i & 255))",
                          timeout=60)
            made = measure(page, pid, f"__HULL__.core.invoke('plugin:image|new', "
                                      f"{{rgba: window.__pixels, width: {size}, height: {size}}})"
                                      ".then((rid) => (window.__rid = rid, [rid]))")
            rounds = [measure(page, pid, "__HULL__.core.invoke('plugin:image|rgba', {rid: window.__rid})")
                      for _ in range(args.rounds)]
            correct = page.evaluate("""__HULL__.core.invoke('plugin:image|rgba', {rid: window.__rid})
                .then((got) => got.length === __pixels.length && got.every((v, i) => v === __pixels[i]))""",
                                    await_promise=True, timeout=600)
        finally:
            app.close()
            profile.remove()

    times = [r["ms"] for r in rounds]
    growth = [r["peak_growth_mib"] for r in rounds]
    summary = {
        "binary": str(args.binary),
        "image": f"{size} x {size}",
        "pixels_mib": pixels_mib,
        "new_ms": round(made["ms"], 1),
        "new_peak_growth_mib": round(made["peak_growth_mib"], 1),
        "rgba_answer": rounds[0]["tag"],
        "rgba_bytes_correct": correct,
        "rgba_ms": [round(t, 1) for t in times],
        "rgba_ms_median": round(statistics.median(times), 1),
        "rgba_peak_growth_mib": [round(g, 1) for g in growth],
        "rgba_peak_growth_copies_max": round(max(growth) / pixels_mib, 2),
    }
    print(json.dumps(summary, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
