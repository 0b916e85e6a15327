"""The page's motion in the real engine, with GTK's animations on and off: off, WebKitGTK reports
prefers-reduced-motion, and a new number appears at once, without the scale, rise and blur of its
entry, and the range box comes and goes without a transition."""

from __future__ import annotations

import pytest

from fixtures.number_page import NumberPage

# The number's and the range box's look in the very task that put them up, before any frame.
FIRST_LOOK = """(() => {
  updateDisplay(7);
  rangeBox.classList.add("visible");
  const number = getComputedStyle(display);
  const box = getComputedStyle(rangeBox);
  const shift = new DOMMatrix(box.transform);
  const halfWidth = rangeBox.getBoundingClientRect().width / 2;
  const look = {
    number: [number.opacity, number.transform, number.filter],
    numberAnimations: display.getAnimations().map(a => a.animationName),
    // Centred by half its own width, and risen (or not yet) from its place.
    box: [box.opacity, box.visibility, Math.abs(shift.e + halfWidth) < 0.01, shift.f],
    boxTransitions: rangeBox.getAnimations().map(a => a.transitionProperty).sort(),
  };
  rangeBox.classList.remove("visible");
  return look;
})()"""

MOTION = [
    # (what, GTK settings, reduced motion reported, the first look)
    ("animations on", {}, False, {
        "number": ["0", "matrix(0.92, 0, 0, 0.92, 0, 9.2)", "blur(4px)"],
        "numberAnimations": ["generateIn"],
        "box": ["0", "hidden", True, 0],
        "boxTransitions": ["opacity", "transform", "visibility"],
    }),
    ("animations off", {"gtk-enable-animations": "false"}, True, {
        "number": ["1", "none", "none"],
        "numberAnimations": [],
        "box": ["0.6", "visible", True, -10],
        "boxTransitions": [],
    }),
]


@pytest.mark.parametrize("what, settings, reduced, first_look", MOTION,
                         ids=[row[0] for row in MOTION])
def test_reduced_motion_shows_number_and_range_box_at_once(vorn, profile, what, settings,
                                                           reduced, first_look):
    profile.write_gtk_settings(settings)
    page = NumberPage.open(vorn(), stored="999")
    assert page.inspector.evaluate("matchMedia('(prefers-reduced-motion: reduce)').matches") \
        == reduced
    look = page.inspector.evaluate(FIRST_LOOK)
    assert look == first_look, look

    # A real key draw: the entry animation runs, or never starts at all.
    starts = page.state()["rec"]["animationStarts"]
    assert len(page.press_keys("space")["draws"]) == 1
    if reduced:
        page.wait("getComputedStyle(display).animationName === 'none'")
        assert page.inspector.evaluate("[rec.animationStarts, display.getAnimations().length]") \
            == [starts, 0]
    else:
        page.wait_animations(starts + 1)
