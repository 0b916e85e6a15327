"""The page's press-and-drag gesture inside vorn, with real pointer input: taps draw, vertical
drags set the bound, the range box shows it, and the haptics calls come in their order.

Xvfb has no touch device, so the touch paths are driven by real TouchEvents dispatched in the engine
(see page_recorder.js); everything else is real X input through xdotool."""

from __future__ import annotations

import json

from fixtures.number_page import BUTTON_GAP, MAXIMIZE_ICON, STAGE, STORAGE_KEY, NumberPage, as_int

TAP, DRAG = "tap", "drag"
X, Y = STAGE

# Each row starts from the bound the rows before it left. (what, button, dx, dy, kind); a drag moves
# the bound by floor(-dy / 5), never below 0.
MOUSE_GESTURES = [
    ("10 px up is still a tap", 1, 0, -10, TAP),
    ("10 px down is still a tap", 1, 0, 10, TAP),
    ("11 px up counts from the press: +2 at once", 1, 0, -11, DRAG),
    ("11 px down rounds toward minus infinity: -3", 1, 0, 11, DRAG),
    ("16 px down: -4", 1, 0, 16, DRAG),
    ("100 px up: +20", 1, 0, -100, DRAG),
    ("purely horizontal, however far, is a tap", 1, 350, 0, TAP),
    ("the right button taps too", 3, 0, 0, TAP),
    ("the middle button taps too", 2, 0, 0, TAP),
    ("a drag with the right button sets the bound", 3, 0, -30, DRAG),
    ("far down stops at 0", 1, 0, 380, DRAG),
    ("up again from 0", 1, 0, -11, DRAG),
]


def test_taps_and_vertical_drags(vorn):
    page = NumberPage.open(vorn(), stored="50")
    pointer = page.pointer()
    for what, button, dx, dy, kind in MOUSE_GESTURES:
        delta = page.act(lambda: pointer.drag(X - 150, Y, X - 150 + dx, Y + dy, button=button))
        before = delta["bound_before"]
        assert not delta["dragging"] and not delta["visible"], (what, delta)
        if kind == TAP:
            assert len(delta["draws"]) == 1 and 0 <= as_int(delta["draws"][0]) <= before, \
                (what, delta)
            assert (delta["bound"], delta["writes"], delta["boxShown"]) == (before, [], 0), \
                (what, delta)
        else:
            expected = max(0, before + (-dy) // 5)
            assert (delta["bound"], delta["rangeMax"], delta["draws"], delta["boxShown"]) == \
                (expected, str(expected), [], 1), (what, delta)
            assert delta["writes"] == [[STORAGE_KEY, str(expected)]], (what, delta)
        if button == 3:
            assert delta["menus"] == [True], (what, delta)
    # A context menu would hold the pointer and eat the next click; this one reaches the page.
    assert len(page.act(lambda: pointer.click(X, Y))["draws"]) == 1


def test_range_box_is_shown_only_while_dragging_and_holds_the_bound_in_force(vorn):
    page = NumberPage.open(vorn(), stored="40")
    pointer = page.pointer()
    box_looks = ("[rangeBox.classList.contains('visible'), getComputedStyle(rangeBox).opacity, "
                 "getComputedStyle(rangeBox).visibility]")
    pointer.move(X, Y)
    with pointer.held():
        page.wait("rec.downs >= 1")
        pointer.move_by_steps(0, -5, steps=5)
        page.wait(f"rec.lastY === {Y - 5}")
        assert page.inspector.evaluate(box_looks) == [False, "0", "hidden"]

        pointer.move_by_steps(0, -25, steps=10)  # 30 px up: 40 + 6
        page.wait("currentMaxRange === 46")
        page.wait(f"(l => l[0] && Number(l[1]) > 0.59 && l[2] === 'visible')({box_looks})")
        assert page.inspector.evaluate("[rangeMaxDisplay.textContent, localStorage.getItem("
                                       f"{json.dumps(STORAGE_KEY)})]") == ["46", "40"]

        pointer.move_by_steps(0, 30, steps=10)  # back where the press began
        page.wait("currentMaxRange === 40 && rangeMaxDisplay.textContent === '40'")
        assert page.inspector.evaluate("rangeBox.classList.contains('visible')")
    page.wait("rec.ups >= 1")
    state = page.state()
    # A drag that ends where it began is saved all the same, and draws nothing.
    assert state["rec"]["writes"] == [[STORAGE_KEY, "40"]], state
    assert len(state["rec"]["draws"]) == 1, state
    page.wait(f"(l => !l[0] && l[1] === '0' && l[2] === 'hidden')({box_looks})")


def test_a_press_on_the_window_buttons_starts_no_gesture(vorn):
    app = vorn()
    page = NumberPage.open(app)
    pointer = page.pointer()
    place = app.geometry()
    for what, (x, y) in [("the gap between two buttons", BUTTON_GAP),
                         ("the maximise icon", MAXIMIZE_ICON)]:
        # Dragged far down and released over the stage: neither a tap, nor a drag, nor a click,
        # nor a window move.
        delta = page.act(lambda: pointer.drag(x, y, x, y + 100))
        assert (delta["draws"], delta["writes"], delta["boxShown"], delta["bound"]) == \
            ([], [], 0, 999), (what, delta)
        assert not delta["dragging"], (what, delta)
        assert app.geometry() == place, what
    assert app.map_state() == "IsViewable"
    assert "MAXIMIZED_VERT" not in app.net_wm_state()


def haptic_calls(delta: dict) -> list:
    return [(h["method"], h["options"]) for h in delta["haptics"]]


def test_haptics_calls_come_in_order(vorn):
    page = NumberPage.open(vorn(), haptics="record")
    pointer = page.pointer()
    (load,) = page.state()["rec"]["haptics"]
    assert (load["method"], load["options"]) == ("impact", {"style": "HEAVY"}), load

    delta = page.act(lambda: pointer.click(X, Y))
    assert haptic_calls(delta) == [("impact", {"style": "HEAVY"}), ("selectionEnd", None)], delta
    # The number is on show by the time the impact is asked for.
    assert delta["haptics"][0]["shown"] == delta["draws"][0] == delta["shown"], delta

    delta = page.act(lambda: pointer.drag(X, Y, X, Y - 40))  # 999 + 8
    methods = [h["method"] for h in delta["haptics"]]
    changed = [h["rangeMax"] for h in delta["haptics"] if h["method"] == "selectionChanged"]
    assert methods == ["selectionStart"] + ["selectionChanged"] * len(changed) + ["selectionEnd"], \
        delta
    assert delta["haptics"][0]["boxVisible"], delta
    # One selectionChanged per change of the bound, each made after the new bound is shown.
    assert changed and changed == delta["rangeTexts"] and changed[-1] == "1007", delta
    assert [int(c) for c in changed] == sorted(set(int(c) for c in changed)), delta


def test_a_refusing_haptics_plugin_changes_nothing(vorn):
    page = NumberPage.open(vorn(), haptics="reject")
    pointer = page.pointer()
    tap = page.act(lambda: pointer.click(X, Y))
    drag = page.act(lambda: pointer.drag(X, Y, X, Y - 20))
    assert len(tap["draws"]) == 1 and [h["method"] for h in tap["haptics"]] == \
        ["impact", "selectionEnd"], tap
    assert (drag["bound"], drag["writes"]) == (1003, [[STORAGE_KEY, "1003"]]), drag
    assert "selectionChanged" in [h["method"] for h in drag["haptics"]], drag
    # Rejections are reported in order: once this one is seen, any of the page's would be too.
    page.inspector.evaluate("Promise.reject('sentinel'); undefined")
    problems = page.wait("(p => p.includes('unhandled rejection: sentinel') && p)(rec.problems)")
    assert problems == ["unhandled rejection: sentinel"], problems


def touch_script(steps: list) -> str:
    return "; ".join(f"touch({', '.join(json.dumps(a) for a in step)})" for step in steps)


# Each row starts from the bound the rows before it left: (what, touch calls, kind, bound change).
# A touch call is (type, fingers down after the event as [id, clientY], changed fingers[, target]).
TOUCH_GESTURES = [
    ("a touch without movement is a tap",
     [("touchstart", [[1, 400]]), ("touchend", [], [[1, 400]])], TAP, 0),
    ("10 px is a tap",
     [("touchstart", [[1, 400]]), ("touchmove", [[1, 390]]), ("touchend", [], [[1, 390]])],
     TAP, 0),
    ("11 px up is a drag",
     [("touchstart", [[1, 400]]), ("touchmove", [[1, 389]]), ("touchend", [], [[1, 389]])],
     DRAG, 2),
    ("only the first touch point is read: the second moving is no drag",
     [("touchstart", [[1, 400], [2, 400]]), ("touchmove", [[1, 400], [2, 300]], [[2, 300]]),
      ("touchend", [], [[1, 400], [2, 300]])], TAP, 0),
    ("only the first touch point is read: the first moving is a drag",
     [("touchstart", [[1, 400], [2, 400]]), ("touchmove", [[1, 350], [2, 400]], [[1, 350]]),
      ("touchend", [], [[1, 350], [2, 400]])], DRAG, 10),
    ("a touch on the bare title bar is a press of the page",
     [("touchstart", [[1, 16]], [[1, 16]], "#title-bar"), ("touchend", [], [[1, 16]], "#title-bar")],
     TAP, 0),
]


def test_touch_reads_the_first_point_and_a_second_finger_restarts_the_press(vorn):
    page = NumberPage.open(vorn(), stored="100")
    for what, steps, kind, change in TOUCH_GESTURES:
        delta = page.run(touch_script(steps))
        bound = delta["bound_before"] + change
        assert (delta["bound"], delta["dragging"], delta["visible"]) == (bound, False, False), \
            (what, delta)
        if kind == TAP:
            assert (len(delta["draws"]), delta["writes"]) == (1, []), (what, delta)
        else:
            assert (delta["draws"], delta["writes"]) == ([], [[STORAGE_KEY, str(bound)]]), \
                (what, delta)

    # A press on the button group is ignored by touch as by mouse.
    delta = page.run(touch_script([
        ("touchstart", [[1, 16]], [[1, 16]], ".window-controls"),
        ("touchmove", [[1, 100]], [[1, 100]], ".window-controls"),
        ("touchend", [], [[1, 100]], ".window-controls")]))
    assert (delta["draws"], delta["writes"], delta["boxShown"]) == ([], [], 0), delta

    # A second finger during a drag makes the press afresh where the first finger now is, with the
    # bound as it stands; the range box stays up until the release.
    start = page.state()["bound"]
    delta = page.run(touch_script([("touchstart", [[1, 400]]), ("touchmove", [[1, 340]]),
                                   ("touchstart", [[1, 340], [2, 100]], [[2, 100]])]))
    assert (delta["bound"], delta["visible"], delta["dragging"]) == (start + 12, True, True), delta
    assert page.inspector.evaluate("[startY, initialRangeAtStart, dragThresholdMet]") == \
        [340, start + 12, False]
    # Released without a further 11 px: a tap, which keeps the new bound but saves nothing.
    delta = page.run(touch_script([("touchmove", [[1, 330], [2, 100]], [[1, 330]]),
                                   ("touchend", [[1, 330]], [[2, 100]]),
                                   ("touchend", [], [[1, 330]])]))
    assert (delta["bound"], len(delta["draws"]), delta["writes"], delta["visible"]) == \
        (start + 12, 1, [], False), delta
    assert delta["stored"] == str(start), delta

    # The same, but the first finger then moves 11 px from where the second touched down.
    delta = page.run(touch_script([("touchstart", [[1, 400]]), ("touchmove", [[1, 340]]),
                                   ("touchstart", [[1, 340], [2, 100]], [[2, 100]]),
                                   ("touchmove", [[1, 329], [2, 100]], [[1, 329]]),
                                   ("touchend", [[1, 329]], [[2, 100]]),
                                   ("touchend", [], [[1, 329]])]))
    bound = start + 12 + 12 + 2
    assert (delta["bound"], delta["draws"], delta["writes"]) == \
        (bound, [], [[STORAGE_KEY, str(bound)]]), delta
