"""How long one `menu|append` of many items holds vorn's main thread, and the longest it holds it at once.

    /usr/bin/python3 bench/menu_append.py --vorn build/test/shell/vorn [--items 50000] [--launches 3]
                                          [--watch 15] [--hidden-only]

Each launch of vorn runs on one private X display, with a fresh profile. The page makes `items` normal
items, then puts all of them into a menu with one `plugin:menu|append`: first a menu that is shown
nowhere (the core's work alone), then a submenu of the window's menu bar (the core's and GTK's: every
row is built as a GTK menu item, in one turn of the main loop or over several).

While it does, the page keeps a cheap call (`greet`) on its way to the main thread at all times and
times each round trip: the main thread answers a call between two of its turns, so the longest round
trip bounds the longest turn, wherever the work happens (in the append's own turn or in turns after
it). The probe runs for a second before the append (its round trips then are the floor) and `watch`
seconds after the append has answered. The main thread's CPU time is read from /proc over the same
span; `main_cpu_ms` is that time less what the probe alone cost in the second before the append,
counted for as long as the probe then ran.
After each append, 200 items are taken out again, one `remove_at` of the top item each, timed one by
one. Prints one JSON object.
"""

from __future__ import annotations

import argparse
import json
import os
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "shell" / "tests" / "e2e"))

from harness import App, Display, Profile  # noqa: E402

# The pause between one probe's answer and the next probe: a turn longer than this is always met by a
# probe, which then waits for the rest of it, so the longest round trip falls short of the longest turn
# by this much at most. Probing without a pause would take a quarter of the main thread's time.
PROBE_GAP_MS = 4

READY = "document.readyState === 'complete' && typeof window.__HULL__ === 'object'"

SETUP = """(async () => {
  const m = window.__HULL__.menu;
  const made = await Promise.all(Array.from({length: %(items)d}, (_, i) => m.new('normal', {text: 'Item ' + i})));
  const [hidden] = await m.new('menu');
  const [sub] = await m.new('submenu', {text: 'Many'});
  const [bar] = await m.new('menu', {items: [sub]});
  await m.setAsWindowMenu(bar);
  window.__bench = {items: made.map(([rid]) => rid), menus: {hidden, shown: sub}};
})()"""

# Starts the probe, and the append a second later; returns at once. The probe stops when told.
START = """(() => {
  const invoke = window.__HULL__.core.invoke;
  const run = window.__run = {floor: [], during: [], append_ms: null, stop: false, probing: null};
  const t0 = performance.now();
  run.probing = (async () => {
    while (!run.stop) {
      const t = performance.now();
      await invoke('greet', {name: 'x'});
      const now = performance.now();
      (run.append_ms === null && now - t0 < 1000 ? run.floor : run.during).push([t - t0, now - t]);
      await new Promise(resolve => setTimeout(resolve, %(gap_ms)d));
    }
  })();
  setTimeout(async () => {
    const t = performance.now();
    await window.__HULL__.menu.append(window.__bench.menus['%(menu)s'], window.__bench.items);
    run.append_ms = performance.now() - t;
    run.appended_at = performance.now() - t0;
  }, 1000);
})()"""

FINISH = """(async () => {
  const run = window.__run;
  run.stop = true;
  await run.probing;
  const longest = (list) => list.reduce((a, [, ms]) => Math.max(a, ms), 0);
  const floor = run.floor.map(([, ms]) => ms).sort((a, b) => a - b);
  // The last probe that took longer than any before the append: about when the main thread was done.
  const slow = run.during.filter(([, ms]) => ms > longest(run.floor));
  return {append_ms: run.append_ms, longest_stall_ms: longest(run.during),
          floor_longest_ms: longest(run.floor), floor_median_ms: floor[floor.length >> 1],
          probes: run.during.length,
          // The five longest round trips, and when each began after the append was sent.
          longest_five: [...run.during].sort((a, b) => b[1] - a[1]).slice(0, 5)
            .map(([at, ms]) => `${Math.round(ms)} ms at ${Math.round(at - 1000)} ms`),
          slow_until_ms: slow.length ? slow[slow.length - 1][0] + slow[slow.length - 1][1] - 1000 : 0};
})()"""

REMOVES = """(async () => {
  const m = window.__HULL__.menu;
  const rid = window.__bench.menus['%(menu)s'];
  const timed = async (call) => { const t = performance.now(); await call(); return performance.now() - t; };
  const removes = [];
  for (let i = 0; i < 200; i++) removes.push(await timed(() => m.removeAt(rid, 0)));
  removes.sort((a, b) => a - b);
  // Closing the menu that is shown nowhere lets its items go into the next one.
  if ('%(menu)s' === 'hidden') await window.__HULL__.core.invoke('plugin:resources|close', {rid});
  return {remove_at_median_ms: removes[100], remove_at_slowest_ms: removes[199]};
})()"""


def main_thread_cpu_ms(pid: int) -> float:
    """The CPU time of the process's main thread so far, user and system."""
    fields = Path(f"/proc/{pid}/task/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def one_menu(page, pid: int, menu: str, watch: float) -> dict:
    cpu_start = main_thread_cpu_ms(pid)
    page.evaluate(START % {"menu": menu, "gap_ms": PROBE_GAP_MS})
    time.sleep(1.0)
    cpu_floor = main_thread_cpu_ms(pid) - cpu_start
    cpu_append = main_thread_cpu_ms(pid)
    appended = time.monotonic()
    while page.evaluate("window.__run.append_ms", timeout=3600) is None:
        time.sleep(0.1)
    time.sleep(watch)
    cpu_end = main_thread_cpu_ms(pid)
    span_s = time.monotonic() - appended
    out = page.evaluate(FINISH, await_promise=True, timeout=600)
    out["main_cpu_ms"] = round(cpu_end - cpu_append - cpu_floor * span_s, 1)
    out["probe_cpu_ms_per_s"] = round(cpu_floor, 1)
    out.update(page.evaluate(REMOVES % {"menu": menu}, await_promise=True, timeout=3600))
    return {f"{menu}_{name}": value for name, value in out.items()}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--vorn", required=True, type=Path)
    parser.add_argument("--items", type=int, default=50000)
    parser.add_argument("--launches", type=int, default=3)
    parser.add_argument("--watch", type=float, default=15.0,
                        help="seconds the probe goes on after the append has answered")
    parser.add_argument("--hidden-only", action="store_true",
                        help="time the menu shown nowhere only (a build whose shown menu takes minutes)")
    args = parser.parse_args()

    launches = []
    with Display() as display:
        for _ in range(args.launches):
            profile = Profile()
            app = App(args.vorn.resolve(), display, profile).start()
            try:
                page = app.inspector(timeout=60, page_filter=lambda url: url.startswith("hull://localhost/"))
                page.wait_for(READY, timeout=60)
                page.evaluate(SETUP % {"items": args.items}, await_promise=True, timeout=3600)
                launch = {"load_average": os.getloadavg()[0]}
                for menu in ["hidden"] if args.hidden_only else ["hidden", "shown"]:
                    launch.update(one_menu(page, app.pid, menu, args.watch))
                launches.append(launch)
            finally:
                app.close()
                profile.remove()
    print(json.dumps({"items": args.items, "launches": launches}, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
