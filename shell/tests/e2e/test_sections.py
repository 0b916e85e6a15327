"""The shell's path, event, window, webview, app, image and resources sections, called from vorn's
own page.

Each call goes the whole way a page's call goes: the script interface, the transport, the call gate
and its permission table, the section, and the GTK backend on a real (virtual) screen.
"""

from __future__ import annotations

import json
import struct
import zlib

from fixtures.module_app import AS_DATA
from lifecycle import open_page

SCREEN = {"position": {"x": 0, "y": 0}, "size": {"width": 1920, "height": 1080}}


def settle(page, expression: str):
    """Runs a call in the page and returns (True, value) or (False, rejection text)."""
    outcome = page.evaluate(
        f"Promise.resolve().then(() => {expression})"
        f".then(value => ({{ok: true, value: {AS_DATA}(value)}}), error => ({{ok: false, value: String(error)}}))",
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

    # Registered and removed like any listener, though this platform emits no application event.
    registered, listener = invoke(page, "plugin:app|register_listener", {"event": "exit-requested", "handler": 1})
    assert registered and isinstance(listener, int), listener
    assert invoke(page, "plugin:app|remove_listener", {"event": "exit-requested", "id": listener}) == (True, None)


def png(width: int, height: int, rgba: bytes) -> bytes:
    """An RGBA PNG of the given pixels, rows top to bottom."""
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    stride = width * 4
    rows = b"".join(b"\0" + rgba[y * stride:(y + 1) * stride] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def test_images_live_under_resource_ids_until_closed_or_the_page_is_left(vorn):
    page = open_page(vorn())
    pixels = bytes([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120])
    encoded = list(png(3, 2, pixels))

    # PNG bytes as a byte list argument and as the call's whole payload (a Uint8Array: raw bytes).
    made, from_list = invoke(page, "plugin:image|from_bytes", {"bytes": encoded})
    assert made, from_list
    made, from_payload = settle(
        page, f"__HULL__.core.invoke('plugin:image|from_bytes', new Uint8Array({json.dumps(encoded)}))")
    assert made, from_payload
    made, from_pixels = invoke(page, "plugin:image|new", {"rgba": list(pixels), "width": 3, "height": 2})
    assert made, from_pixels
    assert len({from_list, from_payload, from_pixels}) == 3
    for rid in (from_list, from_payload, from_pixels):
        assert invoke(page, "plugin:image|size", {"rid": rid}) == (True, {"width": 3, "height": 2})
        assert invoke(page, "plugin:image|rgba", {"rid": rid}) == (True, {"Uint8Array": list(pixels)})

    assert invoke(page, "plugin:image|from_bytes", {"bytes": encoded[:40]})[0] is False
    assert invoke(page, "plugin:resources|close", {"rid": from_list}) == (True, None)
    not_open = "is not open in this web view: it was closed, or released when its page was left"
    assert invoke(page, "plugin:image|size", {"rid": from_list}) == (
        False, f"invalid args `rid` for command `size`: resource {from_list} {not_open}")

    # A reload releases what the page held; the new page's ids are new numbers.
    page.reload(timeout=40)
    page.wait_for("document.body.classList.contains('is-shell')", timeout=40)
    assert invoke(page, "plugin:image|rgba", {"rid": from_pixels}) == (
        False, f"invalid args `rid` for command `rgba`: resource {from_pixels} {not_open}")
    made, after_reload = invoke(page, "plugin:image|new", {"rgba": [1, 2, 3, 4], "width": 1, "height": 1})
    assert made and after_reload > from_pixels, after_reload
