"""What a screen reader gets from vorn's page, read through AT-SPI from WebKitGTK's accessibility
bridge as a reader reads it: the window buttons as named buttons, the maximise button named for
what it will do, and each new number, drawn by a key or a click, in a polite live region."""

from __future__ import annotations

import json
import subprocess
from pathlib import Path

from fixtures.number_page import STAGE, NumberPage
from harness import App, wait_until

TREE = Path(__file__).parent / "fixtures" / "atspi_tree.py"
# The harness switches the accessibility bridge off for the other tests; a reader needs it on.
WITH_BRIDGE = {"NO_AT_BRIDGE": "0"}
BUTTONS = [("titlebar-minimize", "Minimise"), ("titlebar-maximize", "Maximise"),
           ("titlebar-close", "Close")]


def accessibles(app: App) -> dict[str, dict]:
    """The page's accessible objects that carry an element id, by that id."""
    done = subprocess.run(["/usr/bin/python3", str(TREE)], env=app.environment(),
                          capture_output=True, text=True, timeout=60, check=True)
    return {node["attributes"]["id"]: node for node in json.loads(done.stdout)
            if "id" in node["attributes"]}


def wait_accessible(app: App, element_id: str, expected: str, check) -> dict:
    return wait_until(lambda: accessibles(app).get(element_id), 20,
                      f"the accessible #{element_id} {expected}",
                      check=lambda node: node is not None and check(node))


def centre(page: NumberPage, element_id: str) -> tuple[int, int]:
    x, y = page.inspector.evaluate(f"(r => [r.left + r.width / 2, r.top + r.height / 2])"
                                   f"(document.getElementById({element_id!r})"
                                   ".getBoundingClientRect())")
    return round(x), round(y)


def test_window_buttons_are_named_and_maximise_is_named_for_what_it_will_do(vorn):
    app = vorn(env=WITH_BRIDGE)
    page = NumberPage.open(app)
    found = wait_until(lambda: accessibles(app), 20, "the three window buttons over AT-SPI",
                       check=lambda nodes: all(button in nodes for button, _ in BUTTONS))
    assert [(found[b]["role"], found[b]["name"]) for b, _ in BUTTONS] == \
        [("push button", name) for _, name in BUTTONS], found

    # The shell tells the page nothing when the window changes state: the name follows all the same.
    for name, state in [("Restore", {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}), ("Maximise", set())]:
        page.pointer().click(*centre(page, "titlebar-maximize"))
        wait_until(app.net_wm_state, 20, f"the window's state to be {state}",
                   check=lambda seen: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} & seen == state)
        wait_accessible(app, "titlebar-maximize", f"named {name!r}",
                        lambda node: node["name"] == name)


def test_each_new_number_reaches_the_reader_in_a_polite_live_region(vorn):
    app = vorn(env=WITH_BRIDGE)
    # A bound this wide makes two draws in a row equal with odds of one in a trillion.
    page = NumberPage.open(app, stored=str(10**12))
    for what, draw in [("Space", lambda: page.press_keys("space")),
                       ("Enter", lambda: page.press_keys("Return")),
                       ("a click", lambda: page.act(lambda: page.pointer().click(*STAGE)))]:
        (shown,) = draw()["draws"]
        node = wait_accessible(app, "number-display", f"to read {shown} after {what}",
                               lambda n: n.get("text") == shown)
        assert (node["attributes"].get("live"), node["attributes"].get("atomic")) == \
            ("polite", "true"), (what, node)

    # The bound that the arrow keys set is read out from the range box while it shows. The key
    # repeats meanwhile, so the bound read lies between the page's bound before and after.
    with page.pointer().keys_held("Up"):
        page.wait("rangeBox.classList.contains('visible')")
        low = page.state()["bound"]
        node = wait_accessible(app, "range-box", "to be shown with the bound",
                               lambda n: n.get("text", "").split()[:2] == ["0", "-"])
        high = page.state()["bound"]
    assert low <= int(node["text"].split()[-1]) <= high, (low, high, node)
    assert node["attributes"].get("live") == "polite", node
