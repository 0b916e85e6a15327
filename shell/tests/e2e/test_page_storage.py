"""The saved bound inside vorn: a drag saves it, closing the window with its own button keeps it,
the next start restores it, and stored texts restore as the bounds they parse to."""

from __future__ import annotations

import json

from fixtures.number_page import (MAX_SAFE_INTEGER, STAGE, STORAGE_KEY, NumberPage, as_int,
                                  is_vorn_page)

CLOSE_BUTTON = (980, 16)


def started_page(app) -> NumberPage:
    """The page of a fresh start, once its load event has drawn the first number."""
    inspector = app.inspector(page_filter=is_vorn_page)
    inspector.wait_for("display.classList.contains('animate-trigger')", timeout=30)
    return NumberPage(app, inspector)


def close_with_its_button(app) -> None:
    app.pointer().click(*CLOSE_BUTTON)
    assert app.wait_exit(timeout=30) == 0


def test_a_dragged_bound_survives_closing_and_starting_again(vorn):
    app = vorn()
    page = NumberPage.open(app, stored="9")
    x, y = STAGE
    delta = page.act(lambda: page.pointer().drag(x, y, x, y + 20))  # 9 + floor(-20 / 5) = 5
    assert delta["writes"] == [[STORAGE_KEY, "5"]], delta
    close_with_its_button(app)

    app = vorn()
    state = started_page(app).state()
    assert (state["bound"], state["rangeMax"], state["stored"]) == (5, "5", "5"), state
    assert 0 <= as_int(state["shown"]) <= 5, state
    page = NumberPage.open(app)
    pointer = page.pointer()
    drawn = []
    for _ in range(12):
        drawn += page.act(lambda: pointer.click(x, y))["draws"]
    assert len(drawn) == 12 and all(0 <= as_int(n) <= 5 for n in drawn), drawn

    # A bound dragged down to 0 comes back as 0, not as the default.
    delta = page.act(lambda: pointer.drag(x, y, x, y + 30))
    assert delta["writes"] == [[STORAGE_KEY, "0"]], delta
    close_with_its_button(app)
    state = started_page(vorn()).state()
    assert (state["bound"], state["rangeMax"], state["shown"]) == (0, "0", "0"), state


# (stored text, or None for no entry; the bound it restores)
STORED_TEXTS = [
    (None, 999),
    ("", 999),
    ("0", 0),
    ("-5", 999),
    ("abc", 999),
    ("42abc", 42),
    ("0x10", 16),
    ("3.9", 3),
    ("  7", 7),
    (str(MAX_SAFE_INTEGER), MAX_SAFE_INTEGER),
    (str(MAX_SAFE_INTEGER + 1), MAX_SAFE_INTEGER),
    ("12345678901234567890", MAX_SAFE_INTEGER),
]


def test_stored_texts_restore_as_the_bounds_they_parse_to(vorn):
    app = vorn()
    inspector = started_page(app).inspector
    key = json.dumps(STORAGE_KEY)
    for text, bound in STORED_TEXTS:
        if text is None:
            inspector.evaluate(f"localStorage.removeItem({key})")
        else:
            inspector.evaluate(f"localStorage.setItem({key}, {json.dumps(text)})")
        state = NumberPage.open(app, inspector).state()
        assert (state["bound"], state["rangeMax"]) == (bound, str(bound)), (text, state)
        # Restoring writes nothing back: the entry stays as it was until a drag replaces it.
        assert (state["stored"], state["rec"]["writes"]) == (text, []), (text, state)
        (first,) = state["rec"]["draws"]
        assert 0 <= as_int(first) <= bound, (text, state)
        assert state["rec"]["problems"] == [], (text, state)
