"""Drops, frames and other origins in the real engine.

A drop onto the window is the shell's: a small GTK window started by the test (fixtures/
drag_source.py) is dragged onto vorn with the real pointer, and the page must stay where it is
while its listeners hear the drop. The shell's scripts stay in the top frame, and a page of another
origin in the window gets its commands refused by the permission check.
"""

from __future__ import annotations

import contextlib
import http.server
import json
import subprocess
import threading
from pathlib import Path

import pytest

from fixtures.module_app import ORIGIN, invoke, open_shell_page, outcome
from harness import wait_until

SOURCE = Path(__file__).resolve().parent / "fixtures" / "drag_source.py"
SOURCE_AT = (1300, 200)  # right of vorn's 1000-px-wide window
DROP_AT = (500, 350)     # the middle of the page

PAGE_STATE = ("({href: location.href, titleBar: !!document.getElementById('title-bar'), "
              "bound: currentMaxRange, number: display.textContent})")

LISTEN = """(async () => {
  window.__drags = [];
  for (const name of ['hull://drag-enter', 'hull://drag-over', 'hull://drag-drop', 'hull://drag-leave'])
    await window.__HULL__.event.listen(name, e => __drags.push([e.event, e.payload]));
  return true;
})()"""


def start_source(display, *args: str) -> subprocess.Popen:
    source = subprocess.Popen(["/usr/bin/python3", str(SOURCE), *map(str, SOURCE_AT), *args],
                              env=display.env(), stdout=subprocess.PIPE, text=True)
    assert source.stdout.readline().strip() == "ready"
    return source


def source_centre(display) -> tuple[int, int]:
    wid = wait_until(lambda: display.run("xdotool", "search", "--name", "vorn-e2e-drag-source",
                                         check=False).split(), 10, "the drag source's window")[0]
    fields = dict(line.split("=", 1) for line in
                  display.run("xdotool", "getwindowgeometry", "--shell", wid).split())
    return int(fields["X"]) + int(fields["WIDTH"]) // 2, int(fields["Y"]) + int(fields["HEIGHT"]) // 2


def drag_onto(app, display, start: tuple[int, int], end: tuple[int, int], steps: int = 40) -> None:
    pointer = app.pointer()
    pointer.move_on_screen(*start)
    commands = ["mousedown", "1", "sleep", "0.2"]
    for step in range(1, steps + 1):
        commands += ["mousemove", str(start[0] + round((end[0] - start[0]) * step / steps)),
                     str(start[1] + round((end[1] - start[1]) * step / steps)), "sleep", "0.03"]
    commands += ["sleep", "0.3", "mouseup", "1"]
    try:
        display.run("xdotool", *commands, timeout=30)
    finally:
        display.run("xdotool", "mouseup", "1", check=False)


@pytest.mark.parametrize("what", ["file", "web address"])
def test_a_drop_reaches_the_pages_listeners_and_the_page_stays(vorn, display, tmp_path, what):
    app = vorn()
    page = open_shell_page(app)
    page.wait_for("typeof currentMaxRange === 'number' && display.textContent !== ''", timeout=20)
    assert page.evaluate(LISTEN, await_promise=True)
    before = page.evaluate(PAGE_STATE)

    if what == "file":
        dropped = tmp_path / "a dropped file.txt"
        dropped.write_text("dropped\n")
        source = start_source(display, dropped.as_uri())
        expected = {"paths": [str(dropped)], "urls": []}
    else:
        source = start_source(display, "--text", "https://example.org/dropped?x=1")
        expected = {"paths": [], "urls": ["https://example.org/dropped?x=1"]}
    try:
        window = app.geometry()
        drag_onto(app, display, source_centre(display), (window.x + DROP_AT[0], window.y + DROP_AT[1]))
        drags = page.wait_for("__drags.some(d => d[0] === 'hull://drag-drop') && __drags", timeout=20)
    finally:
        source.terminate()
        source.wait(5)

    names = [name for name, _ in drags]
    assert names[0] == "hull://drag-enter" and names[-1] == "hull://drag-drop", names
    assert "hull://drag-over" in names and "hull://drag-leave" not in names, names
    enter, drop = drags[0][1], drags[-1][1]
    assert {k: enter[k] for k in ("paths", "urls")} == expected
    assert {k: drop[k] for k in ("paths", "urls")} == expected
    # The drop lands where the pointer let go, in the page's own pixels.
    assert abs(drop["position"]["x"] - DROP_AT[0]) <= 2 and abs(drop["position"]["y"] - DROP_AT[1]) <= 2
    # Nothing navigated: the same page, title bar, bound and number as before the drop.
    assert page.evaluate("1 + 1") == 2
    assert page.evaluate(PAGE_STATE) == before
    assert before["href"] == ORIGIN + "/"


IFRAME_SHELL_GLOBALS = """new Promise(resolve => {
  const frame = document.createElement('iframe');
  %s
  frame.onload = () => {
    const w = frame.contentWindow;
    resolve({hull: typeof w.__HULL__, internals: typeof w.__HULL_INTERNALS__,
             shell: typeof w.__HULL_SHELL__, origin: w.origin});
    frame.remove();
  };
  document.body.append(frame);
})"""


def test_the_shells_scripts_stay_in_the_top_frame(vorn):
    page = open_shell_page(vorn())
    for what, setup in [("srcdoc", "frame.srcdoc = '<p>inside</p>';"),
                        ("same-origin address", "frame.src = '/';")]:
        seen = page.evaluate(IFRAME_SHELL_GLOBALS % setup, await_promise=True, timeout=20)
        assert seen["origin"] == ORIGIN and (seen["hull"], seen["internals"], seen["shell"]) == \
            ("undefined", "undefined", "undefined"), (what, seen)
    assert page.evaluate("typeof window.__HULL__") == "object"


OTHER_ORIGIN_PAGE = "data:text/html,<title>elsewhere</title><p>another origin</p>"


@contextlib.contextmanager
def web_server():
    """A web server on the loopback interface with one page, at an address of another origin."""
    class Page(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = b"<!doctype html><title>elsewhere</title><p>another origin</p>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/elsewhere.html"
    finally:
        server.shutdown()
        server.server_close()


def test_a_page_of_another_origin_gets_its_commands_refused(vorn):
    app = vorn()
    page = open_shell_page(app)
    with web_server() as elsewhere:
        # A script setting the address cannot take the window away: the engine gives such a
        # navigation the same cause as a drop, and the shell refuses both.
        for address in [OTHER_ORIGIN_PAGE, elsewhere]:
            page.evaluate(f"location.href = {json.dumps(address)}; 1")
            assert invoke(page, "plugin:app|name") == ("fulfilled", "vorn")
            assert page.evaluate("location.href") == ORIGIN + "/", address

        # The page's own link still goes where it leads (the engine itself keeps a top frame off
        # data: addresses, so it leads to a web page), and there the shell's commands are refused
        # by the permission check, which judges by the web view's address.
        page.evaluate(f"""(() => {{ const a = document.createElement('a');
            a.href = {json.dumps(elsewhere)}; document.body.append(a); a.click(); return 1; }})()""")
        page.wait_for(f"location.href === {json.dumps(elsewhere)} && document.readyState === 'complete' "
                      "&& typeof window.__HULL__ === 'object'", timeout=20)
        for command in ["plugin:window|title", "plugin:app|name"]:
            kind, reason = invoke(page, command, '{label: "main"}')
            assert (kind, reason) == ("rejected", f"Command {command} not allowed by ACL"), command
