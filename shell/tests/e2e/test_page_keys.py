"""The page's keys inside vorn, pressed for real through XTest: Space and Enter draw as a tap does,
the arrow keys step the bound with the range box shown and save it on release, Ctrl+C copies the
shown number to the X clipboard, and a held modifier keeps every one of them from acting."""

from __future__ import annotations

from fixtures.number_page import STAGE, STORAGE_KEY, NumberPage, as_int
from harness import wait_until

# (xdotool key, what the page should do). Each row starts from the bound the rows before it left.
PLAIN_KEYS = [
    ("space", "draw"),
    ("Return", "draw"),
    ("KP_Enter", "draw"),
    ("Up", +1),
    ("Down", -1),
    ("Down", -1),
    ("Down", -1),  # from 0: the bound stays 0, and is shown and saved all the same
    ("Up", +1),
]

# Every one of these is some other program's shortcut, so the page leaves it alone.
MODIFIED_KEYS = ["alt+space", "super+Return", "shift+space", "ctrl+Return", "shift+Up",
                 "ctrl+Down", "alt+Up", "super+Down", "ctrl+shift+c", "alt+ctrl+c", "super+ctrl+c",
                 "shift+c", "c"]


def test_plain_keys_draw_and_step_the_bound_and_modified_keys_do_nothing(vorn):
    page = NumberPage.open(vorn(), stored="2")
    for key, effect in PLAIN_KEYS:
        delta = page.press_keys(key)
        before = delta["bound_before"]
        assert not delta["visible"] and not delta["dragging"], (key, delta)
        if effect == "draw":
            assert len(delta["draws"]) == 1 and 0 <= as_int(delta["draws"][0]) <= before, \
                (key, delta)
            assert (delta["bound"], delta["writes"], delta["boxShown"]) == (before, [], 0), \
                (key, delta)
        else:
            bound = max(0, before + effect)
            assert (delta["bound"], delta["rangeMax"], delta["draws"], delta["boxShown"]) == \
                (bound, str(bound), [], 1), (key, delta)
            assert delta["writes"] == [[STORAGE_KEY, str(bound)]], (key, delta)

    delta = page.press_keys(*MODIFIED_KEYS)
    assert (delta["draws"], delta["writes"], delta["boxShown"], delta["copies"], delta["bound"]) \
        == ([], [], 0, [], delta["bound_before"]), delta
    # The keys that reach the page still leave the pointer's gesture as it was.
    assert len(page.act(lambda: page.pointer().click(*STAGE))["draws"]) == 1


def test_a_held_arrow_repeats_with_the_box_up_and_saves_once_on_release(vorn):
    page = NumberPage.open(vorn(), stored="100")
    pointer = page.pointer()
    with pointer.keys_held("Up"):
        # The system's key repeat, not the page, makes the steps: wait for several of them.
        page.wait("rec.keyRepeats >= 4 && currentMaxRange >= 105", timeout=20)
        held = page.state()
        assert held["visible"] and held["rec"]["boxShown"] == 1, held
        assert held["rangeMax"] == str(held["bound"]), held
        # Nothing is saved while the key is down.
        assert (held["rec"]["writes"], held["stored"]) == ([], "100"), held
    page.wait("rec.keyups >= 1 && !rangeBox.classList.contains('visible')")
    released = page.state()
    bound = released["bound"]
    assert bound - 100 == released["rec"]["keyRepeats"] + 1, released
    assert released["rec"]["writes"] == [[STORAGE_KEY, str(bound)]], released

    # A held Space draws once, however often the key repeats.
    delta = page.act(lambda: hold_for_repeats(page, "space"), presses=1, releases="keyups")
    assert delta["keyRepeats"] >= 2 and len(delta["draws"]) == 1, delta


def hold_for_repeats(page: NumberPage, key: str) -> None:
    repeats = page.state()["rec"]["keyRepeats"]
    with page.pointer().keys_held(key):
        page.wait(f"rec.keyRepeats >= {repeats + 2}", timeout=20)


def clipboard(page: NumberPage) -> str | None:
    """The X clipboard's text as another program reads it, or None while nobody holds one."""
    out = page.app.display.run("xclip", "-o", "-selection", "clipboard", check=False, timeout=10)
    return out or None


# (way of copying, script that leaves the page only that way)
COPY_WAYS = [
    ("the asynchronous clipboard", "1"),
    ("the copy command", "Object.defineProperty(navigator, 'clipboard', {value: undefined}); 1"),
]


def test_ctrl_c_puts_the_shown_number_on_the_clipboard(vorn):
    # A bound this wide makes two draws in a row equal with odds of one in a trillion.
    page = NumberPage.open(vorn(), stored=str(10**12))
    for way, setup in COPY_WAYS:
        page.inspector.evaluate(setup)
        assert len(page.press_keys("space")["draws"]) == 1
        shown = page.state()["shown"]
        delta = page.press_keys("ctrl+c")
        assert (delta["copies"], delta["draws"], delta["writes"]) == ([shown], [], []), \
            (way, delta)
        wait_until(lambda: clipboard(page), 10, f"{shown} on the X clipboard through {way}",
                   check=lambda text: text == shown)
    # With the number now different from the clipboard, modified C keys copy nothing.
    assert len(page.press_keys("space")["draws"]) == 1
    copied = clipboard(page)
    assert copied != page.state()["shown"]
    delta = page.press_keys("ctrl+shift+c", "alt+ctrl+c")
    assert delta["copies"] == [], delta
    assert clipboard(page) == copied
