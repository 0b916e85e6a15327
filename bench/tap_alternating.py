"""Tap to paint of several vorn executables, launched in turn, so a slow phase of the machine hits each alike.

    /usr/bin/python3 bench/tap_alternating.py --vorn before=/tmp/old/vorn --vorn after=build/bench/shell/vorn
                                              --probe build/bench/bench/tap_probe [--rounds 12] [--taps 12]
                                              [--out taps.json]

Every round launches each executable once (on one private X display, fresh profile each), the order
reversed every other round, waits until the page has drawn and its entry animation is over, then takes
`taps` idle taps with the same probe, point and rectangle as run_bench.py. Prints a line per launch
(with the load average at its start) and, for each executable, its launch medians and their median;
--out keeps every tap.
"""

from __future__ import annotations

import argparse
import json
import os
import statistics
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "shell" / "tests" / "e2e"))

from harness import App, Display, Profile  # noqa: E402
from run_bench import TAP_GAP_S  # noqa: E402
from tap_while_decoding import READY, tap  # noqa: E402


def launch(binary: Path, display: Display, probe: Path, taps: int) -> list[float]:
    profile = Profile()
    app = App(binary, display, profile)
    try:
        app.start()
        page = app.inspector(timeout=60, page_filter=lambda url: url.startswith("hull://"))
        page.wait_for(READY, timeout=60)
        time.sleep(2)  # the entry animation over
        timed = []
        for _ in range(taps):
            timed.append(tap(display, probe, app))
            time.sleep(TAP_GAP_S)
        return timed
    finally:
        app.close()
        profile.remove()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--vorn", action="append", required=True, metavar="NAME=PATH")
    parser.add_argument("--probe", type=Path, required=True)
    parser.add_argument("--rounds", type=int, default=12)
    parser.add_argument("--taps", type=int, default=12)
    parser.add_argument("--out", type=Path)
    args = parser.parse_args()
    executables = [(name, Path(path).resolve()) for name, _, path in (given.partition("=") for given in args.vorn)]

    launches: dict[str, list[dict]] = {name: [] for name, _ in executables}
    with Display() as display:
        for round_index in range(args.rounds):
            order = executables if round_index % 2 == 0 else executables[::-1]
            for name, binary in order:
                load = os.getloadavg()[0]
                timed = launch(binary, display, args.probe.resolve(), args.taps)
                launches[name].append({"load": load, "taps_ms": timed, "median_ms": statistics.median(timed)})
                print(f"round {round_index} {name}: load {load:.1f}, median {statistics.median(timed):.1f} ms",
                      flush=True)
                if args.out:
                    args.out.write_text(json.dumps(launches, indent=1))
    for name, runs in launches.items():
        medians = [run["median_ms"] for run in runs]
        print(f"{name}: launch medians {[round(m, 1) for m in medians]}, their median "
              f"{statistics.median(medians):.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
