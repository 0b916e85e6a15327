"""The web process runs in WebKit's sandbox; where the sandbox cannot start, vorn runs without it and
says so in one line; and nothing vorn starts outlives it, also where no session bus exists.
"""

from __future__ import annotations

import os
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

import pytest

from harness import SYSTEM_PATH, App, Display, wait_until
from lifecycle import (close_by_button, is_engine_helper, make_default_handler, open_page, process_tree,
                       web_processes)

SANDBOX_OFF = "hull: the web process runs without its sandbox: "


def namespace(pid: int, kind: str) -> str:
    return os.readlink(f"/proc/{pid}/ns/{kind}")


def blocked_signals(pid: int) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("SigBlk:"):
            return int(line.split()[1], 16)
    raise AssertionError(f"/proc/{pid}/status has no SigBlk line")


# The user an unprivileged launch runs as, when the tests themselves run as root.
NOBODY = 65534


def give_to(owner: int, *paths: Path) -> None:
    for top in paths:
        os.chown(top, owner, owner)
        for folder, folders, files in os.walk(top):
            for name in folders + files:
                os.chown(os.path.join(folder, name), owner, owner)


@pytest.mark.parametrize("unprivileged", [False, True], ids=["as-started", "unprivileged"])
def test_the_web_process_is_confined(launch, vorn_binary, profile, unprivileged):
    # Files the program's own process can read: one in the user's home, one in a temporary folder.
    secret_folder = Path(tempfile.mkdtemp(prefix="vorn-secret-"))
    secrets = [profile.home / "secret.txt", secret_folder / "secret.txt"]
    try:
        for secret in secrets:
            secret.write_text("not for the page")
        if not unprivileged:
            app = launch(vorn_binary)
        elif os.getuid() != 0:
            pytest.skip("the tests run unprivileged already: the other case is this one")
        else:
            # As root the launcher needs no user namespace; a user's launch shows that one too. The
            # private bus belongs to root and would refuse the user, so this launch has none.
            setpriv = shutil.which("setpriv", path=SYSTEM_PATH)
            if setpriv is None:
                pytest.skip("util-linux's setpriv is not installed")
            give_to(NOBODY, profile.root, secret_folder)
            app = launch(setpriv, args=[f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                        str(vorn_binary)],
                         env={"DBUS_SESSION_BUS_ADDRESS": None})
        page = open_page(app)
        assert page.evaluate("display.textContent").isdigit()
        assert SANDBOX_OFF not in app.stderr_text()

        [web] = web_processes(app)
        # (WebKit leaves the IPC namespace shared: the X server's shared memory needs it.)
        kinds = ["mnt", "pid", "net", "uts"]
        if os.stat(f"/proc/{app.pid}").st_uid != 0:
            kinds.append("user")
        same = [kind for kind in kinds if namespace(web, kind) == namespace(app.pid, kind)]
        assert same == [], f"the web process {web} shares these namespaces with vorn: {same}"

        # The web process's own view of the file system: the system is there, the secrets are not.
        root = Path(f"/proc/{web}/root")
        assert (root / "usr" / "lib").is_dir()
        for secret in secrets:
            assert secret.read_text() == "not for the page"
            assert not (root / secret.relative_to("/")).exists(), f"the web process can see {secret}"
    finally:
        shutil.rmtree(secret_folder, ignore_errors=True)


def test_where_the_sandbox_cannot_start_vorn_runs_without_it_and_says_why(launch, vorn_binary, profile):
    if os.getuid() != 0:
        pytest.skip("making /usr/bin/bwrap unusable for one program alone takes a private mount "
                    "namespace with a bind mount, which needs root")
    unshare = shutil.which("unshare", path=SYSTEM_PATH)
    if unshare is None:
        pytest.skip("util-linux's unshare is not installed")
    # WebKit starts /usr/bin/bwrap by its absolute path, so the stand-in is mounted over it, in a
    # mount namespace of vorn's own: the rest of the system keeps the real one.
    refusing = profile.root / "refusing-bwrap"
    refusing.write_text("#!/bin/sh\n"
                        "echo 'bwrap: No permissions to create new namespace' >&2\n"
                        "exit 1\n")
    refusing.chmod(0o755)
    app = launch(unshare, args=["--mount", "--propagation", "private", "/bin/sh", "-c",
                                'mount --bind "$1" /usr/bin/bwrap && exec "$2"', "sh",
                                str(refusing), str(vorn_binary)])
    page = open_page(app)
    assert page.evaluate("display.textContent").isdigit()

    said = [line for line in app.stderr_text().splitlines() if "sandbox" in line]
    assert said == [SANDBOX_OFF + "/usr/bin/bwrap cannot set up the sandbox here "
                    "(bwrap: No permissions to create new namespace)"]
    [web] = web_processes(app)
    assert namespace(web, "mnt") == namespace(app.pid, "mnt")
    assert close_by_button(app, page) == 0


def test_without_a_session_bus_nothing_outlives_vorn(vorn_binary, profile):
    # Every process started for this launch carries the profile's home in its environment, also one
    # that detached from vorn's session (as an autolaunched bus does).
    marker = f"HOME={profile.home}".encode()

    def started_for_this_launch() -> list[tuple[int, str]]:
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                if marker in Path(f"/proc/{entry}/environ").read_bytes().split(b"\0"):
                    status = Path(f"/proc/{entry}/stat").read_text()
                    if status[status.rindex(")") + 2] not in "ZX":
                        found.append((int(entry), Path(f"/proc/{entry}/comm").read_text().strip()))
            except (OSError, ValueError):
                continue  # ended between the listing and the read
        return found

    # A program the opener starts records, one line per call, its blocked signals, the bus address
    # it was given and what it was asked to open. It stands in for the mail program and for the
    # folder handler that revealing a file falls back to without a file manager on a bus.
    report = profile.root / "handler.txt"
    handler = profile.root / "fake-handler.sh"
    handler.write_text("#!/bin/sh\n"
                       "blocked=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/self/status)\n"
                       f"printf '%s %s %s\\n' \"$blocked\" \"${{DBUS_SESSION_BUS_ADDRESS-unset}}\" \"$1\" "
                       f">> '{report}'\n")
    handler.chmod(0o755)
    make_default_handler(profile, "fake-handler.desktop", f"{handler} %u",
                         ["x-scheme-handler/mailto", "inode/directory"])
    folder = profile.home / "reports"
    folder.mkdir()
    (folder / "summary.txt").write_text("numbers\n")

    # No session bus at all (none in the environment, none at $XDG_RUNTIME_DIR/bus), and the
    # toolkit's accessibility bridge on, as on a bare X session.
    survivors = []
    with Display() as display:
        app = App(vorn_binary, display, profile,
                  env={"DBUS_SESSION_BUS_ADDRESS": None, "NO_AT_BRIDGE": None})
        try:
            app.start()
            page = open_page(app)
            page.evaluate("__HULL__.opener.openUrl('mailto:a@example.org')", await_promise=True)
            page.evaluate(f"__HULL__.opener.revealItemInDir({str(folder / 'summary.txt')!r})",
                          await_promise=True)
            calls = wait_until(lambda: report.read_text().splitlines() if report.exists() else [],
                               20, "the fake handler to be called twice",
                               check=lambda lines: len(lines) == 2)
            opened = set()
            for call in calls:
                blocked, address, target = call.split(" ", 2)
                assert address == "unset", f"the opened program did not get the user's environment: {call}"
                assert not int(blocked, 16) & (1 << (signal.SIGTERM - 1)), call
                opened.add(target)
            assert opened == {"mailto:a@example.org", str(folder)}

            # An autolaunched bus would have left vorn's session (a program the opener starts may
            # leave its process tree, but stays in the session).
            tree = set(process_tree(app.pid))
            session = {pid for pid, _ in app.processes()}
            escaped = [(pid, name) for pid, name in started_for_this_launch()
                       if pid not in tree | session]
            assert escaped == [], f"processes left vorn's session: {escaped}"
            names = dict(app.processes())
            shielded = [(pid, names.get(pid, "?")) for pid in tree - {app.pid}
                        if not is_engine_helper(names.get(pid, ""))
                        and blocked_signals(pid) & (1 << (signal.SIGTERM - 1))]
            assert shielded == [], f"children other than WebKit's helpers block SIGTERM: {shielded}"

            assert close_by_button(app, page) == 0
            app.wait_all_gone(timeout=15)
        finally:
            survivors = app.close()
    assert survivors == []
    wait_until(started_for_this_launch, 10, "every process of the launch to be gone after its display",
               check=lambda left: not left)


def test_a_start_without_a_session_bus_writes_nothing_on_standard_error(vorn, tmp_path):
    """Started from a terminal where no session bus exists, nothing is wrong, so nothing is said: not the
    web process's "Can't connect to a11y bus", not the sandbox's bus proxy's "Failed to connect to bus"
    when something in the web process asks it for the session bus. Started as a user starts it: without
    the remote inspector, whose own connection would be one more thing in the web process to speak, so
    the drawn number is seen on the screen."""
    app = vorn(env={"DBUS_SESSION_BUS_ADDRESS": None, "NO_AT_BRIDGE": None,
                    "WEBKIT_INSPECTOR_HTTP_SERVER": None})
    app.window()

    def colours_shown() -> int:
        shot = app.screenshot(tmp_path / "window.png")
        return int(subprocess.run(["identify", "-format", "%k", str(shot)], capture_output=True,
                                  text=True, check=True).stdout)

    # The blank window has a handful of colours; the antialiased digits bring dozens.
    wait_until(colours_shown, 20, "the number drawn in the window", interval=0.2,
               check=lambda colours: colours > 30)
    assert app.terminate(timeout=15) == 0
    app.wait_all_gone(timeout=15)
    assert [line for line in app.stderr_text().splitlines() if line.strip()] == []
