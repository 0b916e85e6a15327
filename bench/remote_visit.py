#!/usr/bin/python3
"""What a visit to another site and back costs: the web processes the program keeps and the memory
of its whole process tree, for two builds launched alternately.

    /usr/bin/python3 bench/remote_visit.py BEFORE_BINARY AFTER_BINARY [--rounds 5]

Each launch runs on a private X display from the end-to-end harness with a fresh profile. It is
timed from the start until the page shows its number (the inspector connection included, so the
figure is larger than scripts/bench's start-up); 3 s later the tree's PSS (smaps_rollup of every
process below the program, the program included) and its web processes are read. Then the page
follows a link, clicked with the real pointer, to a page this script serves on the loopback, and
that page's link back; 3 s after the shell's page is back both are read again.
"""

from __future__ import annotations

import argparse
import json
import os
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "shell" / "tests" / "e2e"))

from fixtures.module_app import open_shell_page  # noqa: E402
from harness import App, Display, Profile  # noqa: E402
from lifecycle import process_tree, web_processes  # noqa: E402
from test_remote_document import LINK_STYLE, SHELL, click_link, remote_site, wait_for_document  # noqa: E402

SETTLE_S = 3


def tree_pss_mib(app: App) -> float:
    total_kib = 0
    for pid in process_tree(app.pid):
        try:
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total_kib += int(line.split()[1])
        except OSError:
            pass  # a process that ended meanwhile
    return total_kib / 1024


def one_launch(binary: str, display: Display) -> dict:
    profile = Profile()
    started = time.monotonic()
    app = App(binary, display, profile).start()
    try:
        page = open_shell_page(app)
        page.wait_for("/^[0-9]+$/.test(display.textContent)", timeout=30)
        ready_ms = (time.monotonic() - started) * 1000
        time.sleep(SETTLE_S)
        figures = {"ready_ms": ready_ms, "pss_mib": tree_pss_mib(app), "web": len(web_processes(app))}
        with remote_site() as remote:
            page.evaluate(f"""(() => {{
                const link = document.createElement('a');
                link.href = {remote!r};
                link.textContent = 'a link';
                link.style.cssText = {LINK_STYLE!r};
                document.body.append(link);
            }})()""")
            click_link(app, page)
            wait_for_document(page, f"location.href === {remote!r} && document.readyState === 'complete'")
            click_link(app, page)
            wait_for_document(page, f"location.href === {SHELL!r} && document.readyState === 'complete'")
            time.sleep(SETTLE_S)
            figures.update(back_pss_mib=tree_pss_mib(app), back_web=len(web_processes(app)))
        page.close()
        return figures
    finally:
        app.close()
        profile.remove()


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    builds = [("before", args.before), ("after", args.after)]
    runs: dict[str, list[dict]] = {name: [] for name, _ in builds}
    loads = []
    with Display() as display:
        for round_index in range(args.rounds):
            for name, binary in builds if round_index % 2 == 0 else reversed(builds):
                loads.append(os.getloadavg()[0])
                runs[name].append(one_launch(binary, display))
    print(json.dumps(runs))
    print(f"load (1-minute average at each launch): {min(loads):.1f}–{max(loads):.1f}")
    print("| build | ready (ms) | PSS at rest (MiB) | web processes | PSS after the visit (MiB) | web processes |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, _ in builds:
        med = {key: statistics.median(run[key] for run in runs[name]) for key in runs[name][0]}
        print(f"| {name} | {med['ready_ms']:,.0f} | {med['pss_mib']:.0f} | {med['web']:.0f} "
              f"| {med['back_pss_mib']:.0f} | {med['back_web']:.0f} |")


if __name__ == "__main__":
    main()
