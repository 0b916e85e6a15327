"""The page's look in the real engine inside vorn: the light and dark themes, on screen and in the
computed style, the title-bar icons' hover colour, the font face really drawn, where the number and
the range box sit, a number too wide for the window, and no text selection."""

from __future__ import annotations

import pytest

from fixtures.number_page import MAX_SAFE_INTEGER, STAGE, NumberPage, as_int

BUTTONS = ["titlebar-minimize", "titlebar-maximize", "titlebar-close"]

COLOURS = """(() => {
  const colour = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
  return {
    background: ["html", "body", "#title-bar"].map(s => colour(s, "backgroundColor")),
    text: ["#number-display", "#range-box"].map(s => colour(s, "color")),
    icons: %s.map(id => colour("#" + id, "color")),
    dark: matchMedia("(prefers-color-scheme: dark)").matches,
  };
})()""" % BUTTONS

THEMES = [
    # (theme, GTK settings, background, text, icon at rest, icon under the pointer)
    ("light", {}, (255, 255, 255), (18, 18, 18), (160, 160, 160), (18, 18, 18)),
    ("dark", {"gtk-application-prefer-dark-theme": "true"},
     (18, 18, 18), (255, 255, 255), (102, 102, 102), (255, 255, 255)),
]


def css(rgb: tuple[int, int, int]) -> str:
    return "rgb(%d, %d, %d)" % rgb


@pytest.mark.parametrize("theme, settings, background, text, icon, hover", THEMES,
                         ids=[row[0] for row in THEMES])
def test_theme_colours_and_icon_hover(vorn, profile, theme, settings, background, text, icon,
                                      hover):
    profile.write_gtk_settings(settings)
    app = vorn()
    page = NumberPage.open(app)
    # The html and body fade their background in; what counts is where the fade ends.
    page.wait("getComputedStyle(document.body).backgroundColor === %r" % css(background))
    assert page.inspector.evaluate(COLOURS) == {
        "background": [css(background)] * 3, "text": [css(text)] * 2, "icons": [css(icon)] * 3,
        "dark": theme == "dark"}
    # On screen: the bare title bar and the stage away from the number.
    for x, y in [(400, 16), (40, 600)]:
        app.wait_pixel(x, y, background, tolerance=1)

    pointer = page.pointer()
    for button in BUTTONS:
        x, y = page.inspector.evaluate(
            "(r => [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)])"
            f"(document.getElementById({button!r}).getBoundingClientRect())")
        pointer.move(x, y)
        page.wait(f"getComputedStyle(document.getElementById({button!r})).color === "
                  f"{css(hover)!r}")
        others = [b for b in BUTTONS if b != button]
        assert page.inspector.evaluate(
            f"{others}.map(id => getComputedStyle(document.getElementById(id)).color)") == \
            [css(icon)] * 2, button
    pointer.move(*STAGE)
    page.wait(f"getComputedStyle(document.getElementById({BUTTONS[-1]!r})).color === "
              f"{css(icon)!r}")


def font_in_use(page: NumberPage, selector: str) -> dict:
    """The face the engine really draws the element's text with."""
    document = page.inspector.call("DOM.getDocument")["root"]["nodeId"]
    node = page.inspector.call("DOM.querySelector", {"nodeId": document, "selector": selector})
    return page.inspector.call("CSS.getFontDataForNode", {"nodeId": node["nodeId"]})["primaryFont"]


# Positions to the nearest pixel: centring by half an odd width lands on half pixels.
LAYOUT = """(() => {
  const rect = (id) => document.getElementById(id).getBoundingClientRect();
  const number = rect("number-display"), box = rect("range-box"), bar = rect("title-bar");
  return {
    bar: [getComputedStyle(document.getElementById("title-bar")).display, bar.top, bar.height],
    numberCentre: [Math.round((number.left + number.right) / 2 - innerWidth / 2),
                   Math.round((number.top + number.bottom) / 2 - innerHeight / 2)],
    boxCentre: Math.round((box.left + box.right) / 2 - innerWidth / 2),
    boxFromBottom: Math.round(innerHeight - box.bottom),
  };
})()"""


def test_layout_font_and_no_selection(vorn):
    page = NumberPage.open(vorn())
    # The entry animation moves the number; its end state is what is measured.
    page.wait("display.getAnimations().every(a => a.playState === 'finished')")
    # With the bar shown, the number sits 16 px below the middle; the range box 40 px up from the
    # bottom.
    assert page.inspector.evaluate(LAYOUT) == {
        "bar": ["flex", 0, 32], "numberCentre": [0, 16], "boxCentre": 0, "boxFromBottom": 40}

    faces = page.inspector.evaluate(
        "document.fonts.ready.then(() => [...document.fonts].map(f => [f.family, f.weight, "
        "f.style, f.status]))", await_promise=True)
    assert faces == [["Rubik", "200", "normal", "loaded"]], faces
    # The range box asks for 400 and gets the same Light face, not a bolded copy of it.
    for selector in ["#number-display", "#range-max"]:
        face = font_in_use(page, selector)
        assert (face["displayName"], face["synthesizedBold"], face["synthesizedOblique"]) == \
            ("Rubik", False, False), (selector, face)

    pointer = page.pointer()
    pointer.move(*STAGE)
    delta = page.act(lambda: page.app.display.run("xdotool", "click", "--repeat", "3",
                                                  "--delay", "80", "1"), presses=3)
    assert len(delta["draws"]) == 3, delta
    assert page.inspector.evaluate("[getSelection().toString(), getSelection().type]") in \
        (["", "None"], ["", "Caret"])


def test_a_number_wider_than_the_window_stays_centred_and_clipped(vorn):
    page = NumberPage.open(vorn(), stored=str(MAX_SAFE_INTEGER))
    for _ in range(3):
        shown = as_int(page.state()["shown"])
        # Measured once the entry animation has ended: its scale changes the box while it runs.
        look = page.inspector.evaluate(
            "Promise.all(display.getAnimations().map(a => a.finished)).then(() =>"
            "(r => ({overflow: [r.left < 0, r.right > innerWidth],"
            " centre: Math.abs((r.left + r.right) / 2 - innerWidth / 2) < 0.5,"
            " oneLine: Math.round(r.height) === parseFloat(getComputedStyle(display).fontSize),"
            " scrolled: [scrollX, scrollY, document.scrollingElement.scrollLeft],"
            " scrollable: document.scrollingElement.scrollWidth > innerWidth}))"
            "(display.getBoundingClientRect()))", await_promise=True)
        assert look == {"overflow": [True, True], "centre": True, "oneLine": True,
                        "scrolled": [0, 0, 0], "scrollable": False}, (shown, look)
        # Wheels up, down, left and right scroll nothing, and are no presses of the page.
        before = page.state()
        page.app.display.run("xdotool", "click", "4", "click", "5", "click", "6", "click", "7")
        page.act(lambda: page.pointer().click(*STAGE))
        assert page.inspector.evaluate("[scrollX, scrollY]") == [0, 0]
        assert page.state()["rec"]["downs"] == before["rec"]["downs"] + 1
