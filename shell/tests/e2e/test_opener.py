"""The opener service handing addresses and folders to the desktop's default handler, for real.

The test profile registers fixtures/url_catcher.sh as the default handler of web, mail and telephone
addresses and of folders, through the XDG files GIO reads (a desktop entry in the data home and
mimeapps.list in the config home), so whatever the program opens ends up as a line in a record
file. Addresses come from the script interface (`__HULL__.opener`) and from link clicks made with
the real pointer.
"""

from __future__ import annotations

import contextlib
import json
from pathlib import Path

import pytest

from fixtures.module_app import invoke, module_app, open_shell_page, outcome
from harness import Profile, wait_until
from lifecycle import is_engine_helper, make_default_handler

CATCHER = Path(__file__).resolve().parent / "fixtures" / "url_catcher.sh"
HANDLER_ID = "vorn-e2e-catcher.desktop"
# The catcher also handles ftp addresses, file addresses of folders (inode/directory) and text files,
# so that an address or a file the opener must refuse would be recorded too if it were opened after
# all.
HANDLED_TYPES = ["x-scheme-handler/https", "x-scheme-handler/http", "x-scheme-handler/mailto",
                 "x-scheme-handler/tel", "x-scheme-handler/ftp", "inode/directory", "text/plain"]


def register_catcher(profile: Profile, types: list[str] = HANDLED_TYPES) -> Path:
    """Makes the catcher the profile's default handler of `types`; returns the file it records into."""
    record = profile.root / "received.txt"
    make_default_handler(profile, HANDLER_ID, f"{CATCHER} {record} %u", types)
    return record


class Opened:
    """What the default handler received, read once every handler the program started has ended."""

    def __init__(self, app, record: Path):
        self.app = app
        self.record = record
        self.seen = 0

    def _lines(self) -> list[str]:
        return self.record.read_text().splitlines() if self.record.exists() else []

    def since_last(self) -> list[str]:
        """The addresses received since the previous call.

        A handler is started before the opener answers, so by the time a caller has its answer any
        handler is already running; once none is left, the record is complete.
        """
        def handlers():
            # Everything in the program's session but the program and the web engine's helpers.
            return [(pid, name) for pid, name in self.app.processes()
                    if pid != self.app.pid and not is_engine_helper(name)]

        wait_until(handlers, 20, "every handler the opener started to finish",
                   check=lambda running: not running)
        lines = self._lines()
        new, self.seen = lines[self.seen:], len(lines)
        return new


@pytest.fixture(scope="module")
def launched(request, display, vorn_binary):
    profile = Profile()
    record = register_catcher(profile)
    with module_app(request, display, vorn_binary, profile) as app:
        yield app, record


@pytest.fixture(scope="module")
def page(launched):
    return open_shell_page(launched[0])


@pytest.fixture
def opened(launched, page):
    app, record = launched
    tracker = Opened(app, record)
    tracker.since_last()  # start from what earlier tests left
    return tracker


@pytest.mark.parametrize("url", [
    "https://example.org/path?query=1&b=two#part",
    "http://example.org/",
    "mailto:someone@example.org?subject=Hello",
    "tel:+1-555-0100",
])
def test_an_allowed_address_is_opened_with_the_default_handler(page, opened, url):
    assert outcome(page, f"__HULL__.opener.openUrl({json.dumps(url)})") == ("fulfilled", None)
    assert opened.since_last() == [url]


def test_the_handler_starts_with_the_users_environment_not_the_web_views(launched, page, opened):
    # vorn keeps WebKit from its DMA-BUF renderer with an environment variable that its own web
    # process inherits; a program it opens for the user must not.
    app, record = launched
    assert "WEBKIT_DISABLE_DMABUF_RENDERER" not in app.environment()
    web_processes = [pid for pid, name in app.processes() if name.startswith("WebKitWebProces")]
    assert web_processes
    for pid in web_processes:
        assert b"WEBKIT_DISABLE_DMABUF_RENDERER=1" in Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")

    assert outcome(page, "__HULL__.opener.openUrl('https://example.org/environment')") == ("fulfilled", None)
    assert opened.since_last() == ["https://example.org/environment"]
    assert Path(f"{record}.env").read_text().splitlines()[-1] == "unset"


@pytest.mark.parametrize("call, expected", [
    ("__HULL__.opener.openUrl('file:///tmp')", "Not allowed to open url file:///tmp"),
    ("__HULL__.opener.openUrl('ftp://example.org/https://example.org/')",
     "Not allowed to open url ftp://example.org/https://example.org/"),
    ("__HULL__.opener.openUrl('HTTPS://example.org/')", "Not allowed to open url HTTPS://example.org/"),
    ("__HULL__.opener.openUrl('ftp://example.org/')", "Not allowed to open url ftp://example.org/"),
    ("__HULL__.opener.openUrl('https://example.org/', 'sh')",
     "Not allowed to open url https://example.org/"),
    ("__HULL__.core.invoke('plugin:opener|open_path', {path: '/tmp'})",
     "Command plugin:opener|open_path not allowed by ACL"),
], ids=["file", "web address inside", "scheme in capitals", "other scheme", "with a program",
        "open_path"])
def test_a_refused_call_reaches_no_handler(page, opened, call, expected):
    assert outcome(page, call) == ("rejected", expected)
    assert opened.since_last() == []


LINK = (350, 300, 300, 100)  # left, top, width, height in the window: below the title bar


@pytest.mark.parametrize("href, target, keys, intercepted", [
    ("https://example.org/blank", "_blank", (), True),
    ("mailto:links@example.org", "_blank", (), True),
    ("https://example.org/ctrl", "", ("ctrl",), True),
    ("https://example.org/shift", "", ("shift",), True),
    ("https://example.org/alt", "_blank", ("alt",), False),
    ("https://example.org/same-view", "", (), False),
    ("ftp://example.org/blank", "_blank", (), False),
], ids=["target _blank", "mail address", "Ctrl held", "Shift held", "Alt held", "no target",
        "other scheme"])
def test_a_link_click_goes_to_the_opener_only_when_it_opens_elsewhere(launched, page, opened, href,
                                                                      target, keys, intercepted):
    app, _ = launched
    left, top, width, height = LINK
    # The recorder listens on the window after the opener's own listener, so it sees whether the
    # opener cancelled the click; it then cancels every click itself, so whatever the web view would
    # do with a link left to it (a new window, a navigation) cannot take the page away.
    page.evaluate(f"""(() => {{
        document.getElementById('e2e-link')?.remove();
        const link = document.createElement('a');
        link.id = 'e2e-link';
        link.href = {json.dumps(href)};
        link.target = {json.dumps(target)};
        link.textContent = 'a link';
        link.style.cssText = 'position: fixed; display: block; z-index: 1000; background: #c33; '
            + 'left: {left}px; top: {top}px; width: {width}px; height: {height}px;';
        document.body.append(link);
        window.__clicks = [];
        if (!window.__clickRecorder) {{
            window.__clickRecorder = event => {{
                __clicks.push({{onLink: event.target.closest('a')?.id ?? null,
                                cancelled: event.defaultPrevented,
                                alt: event.altKey, ctrl: event.ctrlKey, shift: event.shiftKey}});
                event.preventDefault();
            }};
            addEventListener('click', window.__clickRecorder);
        }}
    }})()""")
    pointer = app.pointer()
    with pointer.keys_held(*keys) if keys else contextlib.nullcontext():
        pointer.click(left + width // 2, top + height // 2)
        click = page.wait_for("__clicks.length > 0 && __clicks[0]", timeout=20)
    assert click == {"onLink": "e2e-link", "cancelled": intercepted, "alt": "alt" in keys,
                     "ctrl": "ctrl" in keys, "shift": "shift" in keys}
    # The opener sends without waiting; a later call is answered after it.
    assert invoke(page, "plugin:app|name") == ("fulfilled", "vorn")
    assert opened.since_last() == ([href] if intercepted else [])
    assert page.evaluate("location.href") == "hull://localhost/"


@pytest.mark.parametrize("item, folder", [
    ("reports/summary.txt", "reports"),
    ("reports", "."),
    ("notes.txt/x", None),
    ("notes.txt/", None),
    ("missing/summary.txt", None),
], ids=["a file", "a folder", "below a file", "a file as a folder", "in a missing folder"])
def test_revealing_without_a_file_manager_opens_the_folder_that_holds_the_item_and_never_a_file(
        launched, page, opened, item, folder):
    app, _ = launched
    root = app.profile.home / "reveal"
    (root / "reports").mkdir(parents=True, exist_ok=True)
    (root / "reports" / "summary.txt").write_text("numbers\n")
    (root / "notes.txt").write_text("numbers\n")
    path = f"{root}/{item}"
    # The private session bus has no org.freedesktop.FileManager1, so the opener falls back to the
    # default handler of the folder, looked up on the file system: the text "notes.txt/x" alone
    # would make notes.txt its folder, and the catcher, which also handles text files, would record
    # it. GIO hands a local folder to a %u handler as its path.
    answer = outcome(page, f"__HULL__.opener.revealItemInDir({json.dumps(path)})")
    if folder is None:
        assert answer == ("rejected", f"Failed to reveal {path}: no such file or folder")
        assert opened.since_last() == []
    else:
        assert answer == ("fulfilled", None)
        assert opened.since_last() == [str((root / folder).resolve())]
