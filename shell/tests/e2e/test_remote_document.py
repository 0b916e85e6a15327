"""A document of another site than the shell's runs in a web process of its own.

The shell's page may lead the window elsewhere with a plain link; a document that took over the web
process it runs in must not hold a process that then shows the shell's page again, with its
invocation key and grants. The test serves a page on the loopback itself, follows a link to it with
the real pointer, and comes back to the shell's page, once by that page's own link and once through
the history list. Which web process runs a document is read from the system: the one whose processor
time grows while the document's script spins.
"""

from __future__ import annotations

import contextlib
import os
import signal
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from typing import Iterator

import pytest

from fixtures.module_app import open_shell_page, outcome
from harness import wait_until
from lifecycle import reopen_page, web_processes

SHELL = "hull://localhost/"
GREETING = "Hello, x! You've been greeted from C++!"
# A greet that carries a small bytes item inline and a large one through hull's web process module,
# so it shows the module at work in whichever web process runs the document.
GREET = ("__HULL__.core.invoke('greet', {name: 'x', pixels: new Uint8Array([1, 2]), "
         "large: new Uint8Array(65 * 1024 + 1)})")
TITLE = "__HULL__.core.invoke('plugin:window|title', {label: 'main'})"

LINK = (350, 300, 300, 100)  # left, top, width, height in the window: below the title bar
LINK_STYLE = ("position: fixed; display: block; z-index: 1000; background: #c33; "
              f"left: {LINK[0]}px; top: {LINK[1]}px; width: {LINK[2]}px; height: {LINK[3]}px;")

# The page the loopback serves: one link back to the shell's page, where the shell's page has its.
REMOTE_PAGE = f"""<!doctype html>
<html><head><meta charset="utf-8"><title>remote</title></head>
<body><a id="back" href="{SHELL}" style="{LINK_STYLE}">back</a></body></html>""".encode()


@contextlib.contextmanager
def remote_site() -> Iterator[str]:
    """Serves REMOTE_PAGE on a loopback port for the block; gives its address."""
    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(REMOTE_PAGE)))
            self.end_headers()
            self.wfile.write(REMOTE_PAGE)

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()
        server.server_close()


def processor_ticks(pid: int) -> int:
    """User and system time the process has used so far, in clock ticks (0 once it is gone)."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return 0
    return int(fields[11]) + int(fields[12])  # utime and stime, fields 14 and 15 of the line


def document_process(app, page) -> int:
    """The web process that runs the page's current document: while its script spins for three
    seconds, that process's processor time grows by far the most."""
    before = {pid: processor_ticks(pid) for pid in web_processes(app)}
    page.evaluate("(() => { const end = performance.now() + 3000; while (performance.now() < end); })()",
                  timeout=30)
    grown = {pid: processor_ticks(pid) - ticks for pid, ticks in before.items()}
    busiest = max(grown, key=grown.get)
    others = max((ticks for pid, ticks in grown.items() if pid != busiest), default=0)
    # Two cores shared with other work: the spin gets at least a tenth of a core, and the rest of
    # the engine's processes far less than it.
    assert grown[busiest] >= os.sysconf("SC_CLK_TCK") * 0.3 and grown[busiest] > 3 * others, grown
    return busiest


def confined(app, pid: int) -> bool:
    """Whether the process runs in a file system of its own (WebKit's sandbox), not vorn's."""
    return os.readlink(f"/proc/{pid}/ns/mnt") != os.readlink(f"/proc/{app.pid}/ns/mnt")


def wait_for_document(page, expression: str) -> None:
    """Waits for the page's document to satisfy expression, across the web process swap of a
    navigation (while the inspector follows the page to its new process, a call may go unanswered)."""
    wait_until(lambda: page.evaluate(expression, timeout=2), 40, f"`{expression}` in the page")


def click_link(app, page) -> None:
    """Clicks the link at LINK with the real pointer, once the page has drawn a frame with it."""
    page.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))",
                  await_promise=True, timeout=20)
    left, top, width, height = LINK
    app.pointer().click(left + width // 2, top + height // 2)


@pytest.mark.parametrize("way_back", ["the link back", "the history list"])
def test_a_remote_document_runs_in_a_process_of_its_own_and_the_shell_comes_back_in_a_fresh_one(
        vorn, way_back):
    app = vorn()
    page = open_shell_page(app)
    with remote_site() as remote, contextlib.closing(page):
        shell_process = document_process(app, page)
        sandboxed = confined(app, shell_process)
        page.evaluate(f"""(() => {{
            const link = document.createElement('a');
            link.href = {remote!r};
            link.textContent = 'a link';
            link.style.cssText = {LINK_STYLE!r};
            document.body.append(link);
        }})()""")
        click_link(app, page)
        wait_for_document(page, f"location.href === {remote!r} && document.readyState === 'complete' "
                                "&& typeof window.__HULL__ === 'object'")
        remote_process = document_process(app, page)
        assert remote_process != shell_process
        # Started like the first: in the sandbox where the first one is (test_sandbox.py shows it is).
        assert confined(app, remote_process) == sandboxed
        # The remote document still greets, through the module in its own process, and gets none
        # of the shell's grants.
        assert outcome(page, GREET) == ("fulfilled", GREETING)
        assert outcome(page, TITLE) == ("rejected", "Command plugin:window|title not allowed by ACL")

        if way_back == "the link back":
            click_link(app, page)
        else:
            page.evaluate("history.back()")
        wait_for_document(page, f"location.href === {SHELL!r} && document.readyState === 'complete' "
                                "&& typeof window.__HULL__ === 'object'")
        back_process = document_process(app, page)
        assert back_process != remote_process
        assert confined(app, back_process) == sandboxed
        assert outcome(page, GREET) == ("fulfilled", GREETING)
        assert outcome(page, TITLE) == ("fulfilled", "Vorn")
        assert page.evaluate("display.textContent").isdigit()

    # The process the view came back in is the page's like the first was: when it dies, the page
    # is loaded again in a new one.
    os.kill(back_process, signal.SIGKILL)
    with contextlib.closing(reopen_page(app)) as page:
        assert document_process(app, page) not in (back_process, remote_process)
        assert outcome(page, GREET) == ("fulfilled", GREETING)
    assert app.is_running()
