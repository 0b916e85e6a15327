"""The saved bound across many short sessions: drag, close with the page's button, start again."""

from __future__ import annotations

from lifecycle import DEFAULT_BOUND, close_by_button, drag_and_save, open_page

CYCLES = 50
# Up by 60 px raises the bound by 12, down by 35 px lowers it by 7: the bound wanders, so a start
# that restored the value of an earlier round would not match by chance.
DRAGS = (-60, 35)


def test_every_start_restores_the_bound_the_previous_session_saved(vorn):
    expected = DEFAULT_BOUND
    previous = None
    for cycle in range(CYCLES):
        # The next start follows the exit at once, while the last session's helpers may still be
        # on their way out, as when a person closes the window and opens it again.
        app = vorn()
        if previous is not None:
            assert previous.close() == [], f"round {cycle - 1} left processes behind"
        page = open_page(app)
        restored = page.evaluate("currentMaxRange")
        assert restored == expected, \
            f"round {cycle}: the start restored {restored}, the last session saved {expected}"
        expected = drag_and_save(app, page, DRAGS[cycle % 2])
        assert close_by_button(app, page) == 0, f"round {cycle}: the close button's exit status"
        previous = app
