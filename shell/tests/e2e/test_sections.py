"""The shell's path, event, window, webview and app sections, called from vorn's own page.

Each call goes the whole way a page's call goes: the script interface, the transport, the call gate
and its permission table, the section, and the GTK backend on a real (virtual) screen.
"""

from __future__ import annotations

import json

from lifecycle import open_page

SCREEN = {"position": {"x": 0, "y": 0}, "size": {"width": 1920, "height": 1080}}


def settle(page, expression: str):
    """Runs a call in the page and returns (True, value) or (False, rejection text)."""
    outcome = page.evaluate(
        f"Promise.resolve().then(() => {expression})"
        ".then(value => ({ok: true, value: value}), error => ({ok: false, value: String(error)}))",
        await_promise=True, timeout=30)
    return outcome["ok"], outcome.get("value")


def invoke(page, command: str, args: dict | None = None):
    return settle(page, f"__HULL__.core.invoke({json.dumps(command)}, {json.dumps(args or {})})")


def test_paths_and_events_from_page_script(vorn, profile):
    page = open_page(vorn())

    assert settle(page, "__HULL__.path.join('a', 'b', '..', 'c')") == (True, "a/c")
    assert settle(page, "__HULL__.path.basename('/x/notes.txt', '.txt')") == (True, "notes")
    app_data = profile.data / "org.vorn.vorn"
    assert settle(page, "__HULL__.path.resolveDirectory(__HULL__.path.BaseDirectory.AppData)") == \
        (True, str(app_data))
    assert app_data.is_dir(), "the web view keeps its storage elsewhere than the folder reported"
    assert settle(page, "__HULL__.path.resolveDirectory(__HULL__.path.BaseDirectory.Home, 'x/')") == \
        (True, f"{profile.home}/x/")

    # A listener for any target hears both kinds of emit; one for another window's events hears only
    # the broadcast. After unlisten nothing more arrives: the "done" event, delivered after any
    # earlier one, closes the check.
    assert settle(page, """(async () => {
        window.heardEvents = [];
        const keep = m => window.heardEvents.push(m);
        window.stopListening = await __HULL__.event.listen('vorn-check', keep);
        await __HULL__.event.listen('vorn-check', m => keep({elsewhere: m.payload}), {target: 'elsewhere'});
        await __HULL__.event.listen('vorn/done', keep);
        await __HULL__.event.emit('vorn-check', {n: 1, text: 'a"b\\u2028'});
        await __HULL__.event.emitTo('main', 'vorn-check', 2);
        return true;
      })()""") == (True, True)
    page.wait_for("heardEvents.length >= 3", timeout=30)
    heard = page.evaluate("heardEvents")
    assert len(heard) == 3, heard
    first_id = heard[0]["id"]
    assert heard == [
        {"event": "vorn-check", "id": first_id, "payload": {"n": 1, "text": 'a"b\u2028'}},
        {"elsewhere": {"n": 1, "text": 'a"b\u2028'}},
        {"event": "vorn-check", "id": first_id, "payload": 2},
    ]
    assert settle(page, "stopListening().then(() => __HULL__.event.emitTo('main', 'vorn-check', 3))"
                        ".then(() => __HULL__.event.emit('vorn/done'))") == (True, None)
    page.wait_for("heardEvents.length >= 4", timeout=30)
    assert [m.get("event") for m in page.evaluate("heardEvents")] == \
        ["vorn-check", None, "vorn-check", "vorn/done"]

    assert settle(page, "__HULL__.event.emit('not valid!')") == (
        False, 'invalid args `event` for command `emit`: the event name "not valid!" is not valid: '
               "event names hold only letters, digits, `-`, `/`, `:` and `_`")


def test_window_webview_and_app_queries(vorn):
    app = vorn()
    page = open_page(app)

    assert invoke(page, "plugin:window|get_all_windows") == (True, ["main"])
    ok, monitors = invoke(page, "plugin:window|available_monitors")
    assert ok and len(monitors) == 1, monitors
    screen = monitors[0]
    assert {k: screen[k] for k in ("position", "size", "scaleFactor")} == {**SCREEN, "scaleFactor": 1}
    work = screen["workArea"]
    assert 0 <= work["position"]["x"] and work["position"]["x"] + work["size"]["width"] <= 1920, work
    assert 0 <= work["position"]["y"] and work["position"]["y"] + work["size"]["height"] <= 1080, work
    assert invoke(page, "plugin:window|primary_monitor") == (True, screen)
    assert invoke(page, "plugin:window|current_monitor") == (True, screen)
    assert invoke(page, "plugin:window|monitor_from_point", {"x": 1919, "y": 1079}) == (True, screen)
    assert invoke(page, "plugin:window|monitor_from_point", {"x": 1920, "y": 0}) == (True, None)

    where = app.geometry()
    app.pointer().move(200, 300)
    assert invoke(page, "plugin:window|cursor_position") == \
        (True, {"x": where.x + 200, "y": where.y + 300})
    assert invoke(page, "plugin:window|theme") == (True, "light")

    assert invoke(page, "plugin:webview|get_all_webviews") == \
        (True, [{"label": "main", "windowLabel": "main"}])
    assert invoke(page, "plugin:webview|webview_position") == (True, {"x": 0, "y": 0})
    assert invoke(page, "plugin:webview|webview_size") == (True, {"width": 1000, "height": 700})
    assert invoke(page, "plugin:webview|internal_toggle_devtools") == (
        False, "the web inspector of `main` cannot be opened: developer extras are switched off for this webview")

    assert invoke(page, "plugin:app|register_listener", {"event": "exit-requested", "handler": 1}) == (
        False, "the app section emits no events to pages, so a listener for `exit-requested` would never run; "
               "plugin:event|listen serves the page's own events")
