"""Tap to paint while an 8192 × 8192 image decodes, beside the same taps with nothing running.

    /usr/bin/python3 bench/tap_while_decoding.py --vorn build/bench/vorn --probe build/bench/bench/tap_probe
                                                 [--launches 3] [--taps 5]

Each launch of vorn (on one private X display, fresh profile each) first takes `taps` idle taps, then
`taps` taps each made while a `plugin:image|from_path` of an 8192 × 8192 PNG is being decoded: the
call is sent, the tap is timed by the tap probe (the same point, rectangle and probe as run_bench.py),
and the tap counts only when the call was still unanswered after the tap had painted. The image is
closed again before the next one. Prints one JSON object: every tap, and the medians of both kinds.
"""

from __future__ import annotations

import argparse
import json
import statistics
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "shell" / "tests" / "e2e"))

from harness import App, Display, Profile  # noqa: E402
from run_bench import TAP_GAP_S, TAP_POINT, TAP_REGION  # noqa: E402

READY = ("document.readyState === 'complete' && typeof window.__HULL__ === 'object'"
         " && document.getElementById('number-display').textContent !== ''")


def write_png(path: Path, width: int, height: int) -> None:
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    pixbuf = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, width, height)
    pixbuf.fill(0x336699ff)
    pixbuf.savev(str(path), "png", [], [])


def tap(display: Display, probe: Path, app: App) -> float:
    g = app.geometry()
    x, y, w, h = TAP_REGION
    out = display.run(str(probe), str(g.x + TAP_POINT[0]), str(g.y + TAP_POINT[1]),
                      str(g.x + x), str(g.y + y), str(w), str(h), "3000", timeout=20)
    return float(out.strip())


def decode_started(page, path: Path) -> None:
    page.evaluate(f"""(() => {{
        window.__decode = {{state: 'pending'}};
        __HULL__.core.invoke('plugin:image|from_path', {{path: {json.dumps(str(path))}}})
            .then(rid => {{ __decode = {{state: 'fulfilled', rid}}; }},
                  e => {{ __decode = {{state: 'rejected', error: e}}; }});
        return true;
    }})()""")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--vorn", type=Path, required=True)
    parser.add_argument("--probe", type=Path, required=True)
    parser.add_argument("--launches", type=int, default=3)
    parser.add_argument("--taps", type=int, default=5)
    args = parser.parse_args()

    idle, decoding, discarded, decode_ms = [], [], 0, []
    work = Profile()
    image = work.root / "8192.png"
    write_png(image, 8192, 8192)
    with Display() as display:
        for _ in range(args.launches):
            profile = Profile()
            app = App(args.vorn, display, profile)
            try:
                app.start()
                page = app.inspector(timeout=60, page_filter=lambda url: url.startswith("hull://"))
                page.wait_for(READY, timeout=60)
                time.sleep(2)  # the entry animation over
                for _ in range(args.taps):
                    idle.append(tap(display, args.probe, app))
                    time.sleep(TAP_GAP_S)
                for _ in range(args.taps):
                    started = time.monotonic()
                    decode_started(page, image)
                    time.sleep(0.2)  # the decode under way on its thread
                    ms = tap(display, args.probe, app)
                    if page.evaluate("__decode.state") == "pending":
                        decoding.append(ms)
                    else:
                        discarded += 1
                    result = page.wait_for("__decode.state !== 'pending' && __decode", timeout=120)
                    decode_ms.append((time.monotonic() - started) * 1000)
                    if result["state"] != "fulfilled":
                        raise RuntimeError(f"the decode failed: {result}")
                    page.evaluate(f"__HULL__.core.invoke('plugin:resources|close', {{rid: {result['rid']}}})",
                                  await_promise=True)
                    time.sleep(TAP_GAP_S)
            finally:
                app.close()
                profile.remove()
    work.remove()
    print(json.dumps({
        "idle_taps_ms": idle,
        "taps_while_decoding_ms": decoding,
        "taps_discarded_decode_already_done": discarded,
        "decode_to_answer_ms": [round(v) for v in decode_ms],
        "median_idle_ms": statistics.median(idle) if idle else None,
        "median_while_decoding_ms": statistics.median(decoding) if decoding else None,
        "median_decode_to_answer_ms": statistics.median(decode_ms) if decode_ms else None,
    }, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
