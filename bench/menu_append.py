"""How long one `menu|append` of many items holds vorn's main thread.

    /usr/bin/python3 bench/menu_append.py --vorn build/test/vorn [--items 50000] [--launches 3] [--hidden-only]

Each launch of vorn runs on one private X display, with a fresh profile. The page makes `items` normal
items, then
times, with performance.now() around the awaited call, one `plugin:menu|append` that puts all of them
into a menu: first a menu that is shown nowhere (the core's work alone), then a submenu of the
window's menu bar (the core's and GTK's: every row is built as a GTK menu item). The main thread
answers the call in one turn of its loop, so the round trip bounds how long that turn held it.
After each append, 200 items are taken out again, one `remove_at` of the top item each, timed one by
one. Prints one JSON object.
"""

from __future__ import annotations

import argparse
import json
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "shell" / "tests" / "e2e"))

from harness import App, Display, Profile  # noqa: E402

READY = "document.readyState === 'complete' && typeof window.__HULL__ === 'object'"

ROUND = """(async () => {
  const m = window.__HULL__.menu;
  const made = await Promise.all(Array.from({length: %(items)d}, (_, i) => m.new('normal', {text: 'Item ' + i})));
  const items = made.map(([rid]) => rid);
  const [hidden] = await m.new('menu');
  const [sub] = await m.new('submenu', {text: 'Many'});
  const [bar] = await m.new('menu', {items: [sub]});
  await m.setAsWindowMenu(bar);
  const timed = async (call) => { const t = performance.now(); await call(); return performance.now() - t; };
  const out = {};
  for (const [name, rid] of [['hidden', hidden], ['shown', sub]].slice(0, %(menus)d)) {
    out[name + '_append_ms'] = await timed(() => m.append(rid, items));
    const removes = [];
    for (let i = 0; i < 200; i++) removes.push(await timed(() => m.removeAt(rid, 0)));
    removes.sort((a, b) => a - b);
    out[name + '_remove_at_median_ms'] = removes[100];
    out[name + '_remove_at_slowest_ms'] = removes[199];
    // Closing the menu that is shown nowhere lets its items go into the next one.
    if (name === 'hidden') await window.__HULL__.core.invoke('plugin:resources|close', {rid});
  }
  return out;
})()"""


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--vorn", required=True, type=Path)
    parser.add_argument("--items", type=int, default=50000)
    parser.add_argument("--launches", type=int, default=3)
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
                launches.append(page.evaluate(ROUND % {"items": args.items, "menus": 1 if args.hidden_only else 2}, await_promise=True, timeout=3600))
            finally:
                app.close()
                profile.remove()
    print(json.dumps({"items": args.items, "launches": launches}, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
