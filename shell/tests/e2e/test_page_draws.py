"""The numbers that the page draws inside vorn: at load, on real clicks, and the distribution of
the page's own generator run in the real engine."""

from __future__ import annotations

from fixtures.number_page import MAX_SAFE_INTEGER, STAGE, NumberPage, as_int, is_vorn_page


def click_draws(page: NumberPage, count: int) -> list[int]:
    """Clicks the stage count times; each click must draw exactly one number."""
    pointer = page.pointer()
    drawn = []
    for _ in range(count):
        delta = page.act(lambda: pointer.click(*STAGE))
        assert len(delta["draws"]) == 1, delta
        drawn.append(as_int(delta["draws"][0]))
    return drawn


def test_first_number_at_load_and_clicked_numbers_lie_within_the_default_bound(vorn):
    app = vorn()
    inspector = app.inspector(page_filter=is_vorn_page)
    inspector.wait_for("display.classList.contains('animate-trigger')", timeout=30)
    state = inspector.evaluate("({shown: display.textContent, bound: currentMaxRange, "
                               "rangeMax: rangeMaxDisplay.textContent})")
    assert (state["bound"], state["rangeMax"]) == (999, "999"), state
    assert 0 <= as_int(state["shown"]) <= 999, state

    page = NumberPage.open(app, inspector)
    page.wait_animations(1)
    drawn = click_draws(page, 30)
    assert all(0 <= n <= 999 for n in drawn), drawn
    # Thirty draws from a thousand numbers repeat a few at most; a stuck generator repeats them all.
    assert len(set(drawn)) >= 20, drawn


def test_clicks_use_the_dragged_bound_and_equal_numbers_replay_the_animation(vorn):
    page = NumberPage.open(vorn(), stored="12")
    pointer = page.pointer()
    x, y = STAGE

    delta = page.act(lambda: pointer.drag(x, y, x, y + 50))  # 12 + floor(-50 / 5) = 2
    assert (delta["bound"], delta["rangeMax"], delta["draws"]) == (2, "2", []), delta
    drawn = click_draws(page, 30)
    # Both ends are drawn: a value is missing from 30 fair draws with odds of 3 * (2/3)^30 < 2e-5.
    assert set(drawn) == {0, 1, 2}, drawn

    delta = page.act(lambda: pointer.drag(x, y, x, y + 15))  # 2 + floor(-15 / 5) stops at 0
    assert (delta["bound"], delta["rangeMax"]) == (0, "0"), delta
    for _ in range(2):
        starts = page.state()["rec"]["animationStarts"]
        delta = page.act(lambda: pointer.click(x, y))
        assert (delta["draws"], delta["shown"]) == (["0"], "0"), delta
        # The same text again still starts a fresh entry animation.
        page.wait_animations(starts + 1)
        assert page.inspector.evaluate("display.getAnimations().length") == 1


# Critical values of the chi-square distribution at p = 1e-6, by degrees of freedom: a fair
# generator fails one of these checks about once in a million runs.
CHI_SQUARE_CRITICAL = {2: 27.63, 3: 30.66, 9: 44.81}
DRAWS = 6000

UNIFORMITY = [
    # (upper bound, equal-width bins over 0..bound)
    (9, 10),
    # 2^32 is no multiple of 3 * 2^30: a plain remainder of one 32-bit value would put half of
    # the draws into the first third instead of a third.
    (3 * 2**30 - 1, 3),
    (2**32 - 1, 4),
    # Wider than 32 bits: a generator that used only one 32-bit value would fill the first bin.
    (2**40, 4),
    (MAX_SAFE_INTEGER, 4),
]


def test_engine_draws_are_uniform_over_the_whole_range(vorn):
    app = vorn()
    inspector = app.inspector(page_filter=is_vorn_page)
    inspector.wait_for("document.readyState === 'complete'", timeout=30)
    page = NumberPage(app, inspector)
    for bound, bins in UNIFORMITY:
        drawn = page.draws_in_engine(0, bound, DRAWS)
        assert len(drawn) == DRAWS
        outside = [n for n in drawn if not (isinstance(n, int) and 0 <= n <= bound)]
        assert outside == [], f"bound {bound}: draws outside 0..{bound}: {outside[:10]}"
        counts = [0] * bins
        for n in drawn:
            counts[n * bins // (bound + 1)] += 1
        expected = DRAWS / bins
        chi_square = sum((c - expected) ** 2 / expected for c in counts)
        assert chi_square < CHI_SQUARE_CRITICAL[bins - 1], \
            f"bound {bound}: counts per bin {counts}, chi-square {chi_square:.1f}"
        if bound > 2**32:
            above = sum(n > 2**32 for n in drawn) / DRAWS
            # A fair draw over 0..2^40 lies above 2^32 with probability 1 - 2^-8.
            assert above > 0.95, f"bound {bound}: only {above:.3f} of the draws exceed 2^32"
