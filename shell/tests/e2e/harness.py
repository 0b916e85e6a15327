"""End-to-end harness: drives a real GTK/WebKitGTK program on a private X display.

The pieces, each usable on its own:

- Display: a private Xvfb server plus a window manager (openbox, or the one VORN_E2E_WM names).
- Profile: a throw-away home with XDG folders, reusable across restarts of the program.
- App: one launch of the program in its own session, with a private D-Bus session bus, its output
  captured to files, and its X window found and described.
- Inspector: WebKit's remote inspector of the launched program (Runtime.evaluate and friends).
- Pointer: real pointer and keyboard input through xdotool (XTest).

Every wait polls a condition with a deadline; every failure says what was expected and what was seen.
"""

from __future__ import annotations

import contextlib
import ctypes
import html
import json
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Callable, Iterator, Optional, Sequence

import websocket  # Debian's python3-websocket

HERE = Path(__file__).resolve().parent
OPENBOX_RC = HERE / "openbox-rc.xml"

# The window managers a Display can run, by name, with their command lines. openbox is the default and
# runs with the suite's own configuration; the others run with their stock settings in the display's
# throw-away home, so their own bindings and panels apply (fluxbox and icewm keep a panel, which
# shrinks the work area; some grab Alt+button presses). They are there to check by hand that window
# behaviour does not hang on one manager's habits.
#
# mutter (GNOME's window manager) composites: it needs a session bus of its own, which dbus-run-session
# gives it and ends with it, and the display waits until it has taken the compositing selection, so
# that a program started afterwards finds a compositing desktop.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--config-file", str(OPENBOX_RC)],
    "fluxbox": ["fluxbox"],
    "icewm": ["icewm"],
    "xfwm4": ["xfwm4", "--compositor=off"],
    "mutter": ["dbus-run-session", "--", "mutter", "--x11", "--replace", "--sm-disable"],
}
COMPOSITING_MANAGERS = {"mutter"}
MINIBROWSER = Path("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")

# A minimal PATH for the programs we start: the program under test may launch helpers (a URI
# handler, dbus activation), and those need to be found without inheriting the caller's PATH.
SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin"


class HarnessError(RuntimeError):
    """The harness could not set something up (no server, a tool failed)."""


class WaitTimeout(AssertionError):
    """A condition did not come true in time. An AssertionError so pytest reports it as a failure."""


class InspectorError(RuntimeError):
    """The inspector protocol answered with an error, or the connection was lost."""


class ProgramGone(HarnessError):
    """The program exited or its inspector connection closed: waiting longer cannot help."""


class JSException(AssertionError):
    """The page threw while evaluating an expression; the message is the exception's text."""


# --------------------------------------------------------------------------------------------
# Small helpers


def wait_until(probe: Callable[[], Any], timeout: float, expected: str,
               interval: float = 0.05, check: Callable[[Any], bool] = bool) -> Any:
    """Calls probe until check(value) holds and returns that value.

    Exceptions from the probe count as "not yet"; the last value and the last exception both go into
    the failure message, so a timeout shows what was seen instead of only that it took too long.
    """
    deadline = time.monotonic() + timeout
    last_value: Any = "<never probed>"
    last_error: Optional[BaseException] = None
    while True:
        try:
            last_value = probe()
            last_error = None
            if check(last_value):
                return last_value
        except ProgramGone:
            raise
        except (WaitTimeout, JSException, InspectorError, HarnessError, OSError,
                subprocess.SubprocessError, ValueError) as error:
            last_error = error
        if time.monotonic() >= deadline:
            seen = f"last value {last_value!r}"
            if last_error is not None:
                seen += f", last error {type(last_error).__name__}: {last_error}"
            raise WaitTimeout(f"expected {expected} within {timeout:g} s; {seen}")
        time.sleep(interval)


def free_tcp_port() -> int:
    """A TCP port on 127.0.0.1 that nobody listens on right now.

    It is picked below the kernel's range of ephemeral ports: a port from that range that is free
    when we look can become the local end of any outgoing connection (every inspector poll of every
    test run on the machine makes one) before the program gets to bind it.
    """
    try:
        ephemeral_low = int(Path("/proc/sys/net/ipv4/ip_local_port_range").read_text().split()[0])
    except (OSError, ValueError, IndexError):
        ephemeral_low = 32768
    low = max(1024, ephemeral_low - 16384)
    for _ in range(100):
        port = random.randrange(low, ephemeral_low) if ephemeral_low > low else 0
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            return s.getsockname()[1]
    raise HarnessError(f"found no free TCP port between {low} and {ephemeral_low}")


def _run(args: Sequence[str], env: dict, timeout: float = 10.0, check: bool = True) -> str:
    try:
        done = subprocess.run(list(args), env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=timeout)
    except subprocess.TimeoutExpired as error:
        raise HarnessError(f"`{' '.join(args)}` did not finish within {timeout:g} s") from error
    if check and done.returncode != 0:
        raise HarnessError(f"`{' '.join(args)}` exited with {done.returncode}: "
                           f"{done.stderr.strip() or done.stdout.strip()}")
    return done.stdout


def _require_tool(name: str) -> None:
    if shutil.which(name, path=SYSTEM_PATH) is None:
        raise HarnessError(f"the tool `{name}` is not installed (see scripts/install-deps)")


def _session_members(sid: int) -> list[tuple[int, str]]:
    """Live (non-zombie) processes whose session id is sid, as (pid, command name)."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        # The command name is in parentheses and may itself contain spaces or parentheses.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        state, session = fields[0], int(fields[3])
        if session == sid and state not in ("Z", "X"):
            members.append((int(entry), name))
    return members


def _signal_group(pgid: int, sig: int) -> None:
    with contextlib.suppress(ProcessLookupError, PermissionError):
        os.killpg(pgid, sig)


def _stop_session(leader: subprocess.Popen, grace: float) -> None:
    """Ends a process started with start_new_session, and everything still in its session.

    SIGTERM first so programs can shut down, SIGKILL for whatever is still there after the grace
    period; with no grace at all, SIGKILL alone, so nothing gets to run its shutdown. Children that
    outlived their parent stay in its session, so the session id still finds them.
    """
    sid = leader.pid
    if grace > 0:
        _signal_group(sid, signal.SIGTERM)
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline:
        leader.poll()
        if not _session_members(sid):
            break
        time.sleep(0.05)
    # The group in one call first, so that under a hard kill no member outlives another by a moment
    # in which it could react; then any member that moved to another process group of the session.
    _signal_group(sid, signal.SIGKILL)
    for pid, _ in _session_members(sid):
        with contextlib.suppress(ProcessLookupError, PermissionError):
            os.kill(pid, signal.SIGKILL)
    with contextlib.suppress(subprocess.TimeoutExpired):
        leader.wait(timeout=5)


# --------------------------------------------------------------------------------------------
# Display


class Display:
    """A private X server (Xvfb, 1920 x 1080 x 24 unless `size` says otherwise) with a window manager.

    Without a window manager, moving and maximising a window do nothing, so both belong together.
    The manager is window_manager if given, else the environment's VORN_E2E_WM, else openbox (see
    WINDOW_MANAGERS). Use as a context manager or call start()/stop(); stop() is safe to call more
    than once.
    """

    WIDTH, HEIGHT = 1920, 1080

    def __init__(self, workdir: Optional[Path] = None, window_manager: Optional[str] = None,
                 size: Optional[tuple[int, int]] = None):
        # A larger screen holds a window at scale 2 (1000 x 700 logical is 2000 x 1400 physical).
        if size is not None:
            self.WIDTH, self.HEIGHT = size
        self.window_manager = window_manager or os.environ.get("VORN_E2E_WM") or "openbox"
        if self.window_manager not in WINDOW_MANAGERS:
            raise HarnessError(f"unknown window manager {self.window_manager!r}; known: "
                               + ", ".join(WINDOW_MANAGERS))
        self.number: Optional[int] = None
        self._xvfb: Optional[subprocess.Popen] = None
        self._wm: Optional[subprocess.Popen] = None
        self._own_workdir = workdir is None
        self.workdir = Path(workdir or tempfile.mkdtemp(prefix="vorn-e2e-x-"))

    @property
    def name(self) -> str:
        if self.number is None:
            raise HarnessError("the display is not started")
        return f":{self.number}"

    def env(self) -> dict:
        """The environment for X tools run against this display."""
        return {"DISPLAY": self.name, "PATH": SYSTEM_PATH, "HOME": str(self.workdir)}

    def __enter__(self) -> "Display":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.stop()

    def start(self, attempts: int = 20) -> "Display":
        command = WINDOW_MANAGERS[self.window_manager]
        wm_tool = command[2] if command[0] == "dbus-run-session" else command[0]
        for tool in ("Xvfb", command[0], wm_tool, "xprop", "xdotool", "xwininfo", "import"):
            _require_tool(tool)
        try:
            self._start_server(attempts)
            self._start_window_manager()
        except BaseException:
            self.stop()
            raise
        return self

    def _start_server(self, attempts: int) -> None:
        # Other engineers' test runs may use displays at the same time: start at a random number
        # and skip any number that has a lock file or a socket. Two starts can still race for the
        # same number; the loser's Xvfb exits at once, and we move on to the next number.
        # -noreset: by default Xvfb resets when its last client leaves, and a client connecting
        # during that reset (the window manager, right after the readiness probe) is refused.
        candidate = random.randrange(100, 900)
        errors = []
        for _ in range(attempts):
            candidate += 1
            if (Path(f"/tmp/.X{candidate}-lock").exists()
                    or Path(f"/tmp/.X11-unix/X{candidate}").exists()):
                continue
            log = open(self.workdir / f"xvfb-{candidate}.log", "wb")
            proc = subprocess.Popen(
                ["Xvfb", f":{candidate}", "-screen", "0", f"{self.WIDTH}x{self.HEIGHT}x24",
                 "-nolisten", "tcp", "-noreset"],
                env={"PATH": SYSTEM_PATH}, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                start_new_session=True)
            log.close()
            if self._wait_server(proc, candidate):
                self.number, self._xvfb = candidate, proc
                return
            _stop_session(proc, grace=2)
            log_lines = (self.workdir / f"xvfb-{candidate}.log").read_text(errors="replace") \
                .strip().splitlines()
            errors.append(f":{candidate}: {log_lines[-1] if log_lines else 'no output'}")
        raise HarnessError(f"could not start Xvfb on a free display after {attempts} attempts: "
                           + "; ".join(errors))

    @staticmethod
    def _wait_server(proc: subprocess.Popen, number: int, timeout: float = 10.0) -> bool:
        """True once our Xvfb answers on :number; False if it exited (display taken)."""
        env = {"DISPLAY": f":{number}", "PATH": SYSTEM_PATH}
        lock = Path(f"/tmp/.X{number}-lock")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                return False
            # The lock file names the owning server, so an answer from someone else's server on
            # the same number is not mistaken for ours.
            try:
                owner = int(lock.read_text().strip())
            except (OSError, ValueError):
                owner = None
            if owner == proc.pid and subprocess.run(
                    ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=5).returncode == 0:
                return True
            time.sleep(0.05)
        return False

    def _start_window_manager(self) -> None:
        # openbox gets its own configuration: the stock one grabs Alt+button presses for moving
        # windows, which would keep modifier clicks from ever reaching the program under test.
        name = self.window_manager
        config = self.workdir / name
        config.mkdir(exist_ok=True)
        log_path = self.workdir / f"{name}.log"
        log = open(log_path, "wb")
        runtime = self.workdir / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        env = self.env() | {"XDG_CONFIG_HOME": str(config), "XDG_CACHE_HOME": str(config),
                            "XDG_RUNTIME_DIR": str(runtime)}
        self._wm = subprocess.Popen(WINDOW_MANAGERS[name], env=env, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, start_new_session=True)
        log.close()

        def wm_ready():
            if self._wm.poll() is not None:
                raise ProgramGone(f"{name} exited with {self._wm.returncode}: "
                                   + log_path.read_text(errors="replace"))
            out = self.xprop_root("_NET_SUPPORTING_WM_CHECK")
            return out is not None and out.startswith("window id #")

        try:
            wait_until(wm_ready, 10, f"{name} to set _NET_SUPPORTING_WM_CHECK on the root window")
            if self.composites:
                wait_until(lambda: wm_ready() and self.selection_owner(f"_NET_WM_CM_S0"), 10,
                           f"{name} to take the compositing manager's selection")
        except WaitTimeout as error:
            raise HarnessError(str(error)) from error

    @property
    def composites(self) -> bool:
        """Whether the display's window manager composites (draws shadows, blends windows)."""
        return self.window_manager in COMPOSITING_MANAGERS

    def selection_owner(self, selection: str) -> int:
        """The window that owns an X selection on this display, 0 for none (through Xlib, since no
        command-line tool of the X utilities tells)."""
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XGetSelectionOwner.restype = ctypes.c_ulong
        xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = xlib.XOpenDisplay(self.name.encode())
        if not connection:
            raise HarnessError(f"could not open the display {self.name}")
        try:
            return xlib.XGetSelectionOwner(connection, xlib.XInternAtom(connection, selection.encode(), 0))
        finally:
            xlib.XCloseDisplay(connection)

    def cursor_name(self) -> str:
        """The name of the cursor the pointer shows right now ("e-resize", "left_ptr"), as the X
        server's cursor extension reports it; empty for a cursor that has no name."""
        xlib = ctypes.CDLL("libX11.so.6")
        xfixes = ctypes.CDLL("libXfixes.so.3")

        class CursorImage(ctypes.Structure):
            _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                        ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort),
                        ("yhot", ctypes.c_ushort), ("serial", ctypes.c_ulong),
                        ("pixels", ctypes.c_void_p), ("atom", ctypes.c_ulong),
                        ("name", ctypes.c_char_p)]

        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xlib.XFree.argtypes = [ctypes.c_void_p]
        xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
        xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        connection = xlib.XOpenDisplay(self.name.encode())
        if not connection:
            raise HarnessError(f"could not open the display {self.name}")
        try:
            image = xfixes.XFixesGetCursorImage(connection)
            if not image:
                raise HarnessError("the X server did not give the cursor's image")
            name = (image.contents.name or b"").decode()
            xlib.XFree(image)
            return name
        finally:
            xlib.XCloseDisplay(connection)

    def stop(self) -> None:
        if self._wm is not None:
            _stop_session(self._wm, grace=3)
            self._wm = None
        if self._xvfb is not None:
            _stop_session(self._xvfb, grace=3)
            self._xvfb = None
        if self._own_workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)

    # X queries on this display -------------------------------------------------------------

    def run(self, *args: str, timeout: float = 10.0, check: bool = True) -> str:
        """Runs an X tool against this display and returns its standard output."""
        return _run(args, self.env(), timeout=timeout, check=check)

    def xprop_root(self, atom: str) -> Optional[str]:
        return _parse_xprop(self.run("xprop", "-root", "-notype", atom), atom)

    def visible_windows(self) -> list[tuple[int, str]]:
        """Mapped top-level client windows as (id, WM_NAME), for failure messages and lookups."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", "", check=False)
        windows = []
        for line in out.split():
            wid = int(line)
            name = self.run("xdotool", "getwindowname", str(wid), check=False).strip()
            windows.append((wid, name))
        return windows

    def screenshot(self, path: Path | str, crop: Optional["Geometry"] = None) -> Path:
        """Writes what the screen shows (optionally a rectangle of it) to a PNG file."""
        path = Path(path)
        args = ["import", "-window", "root"]
        if crop is not None:
            args += ["-crop", f"{crop.width}x{crop.height}+{crop.x}+{crop.y}", "+repage"]
        self.run(*args, str(path), timeout=30)
        if not path.is_file() or path.stat().st_size == 0:
            raise HarnessError(f"expected a screenshot at {path}; none was written")
        return path

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        """The colour of the screen pixel at (x, y), as (red, green, blue) 0..255."""
        return _pixel_of(self, ["-window", "root"], x, y)


def image_pixel(path: Path | str, x: int, y: int) -> tuple[int, int, int]:
    """The colour of pixel (x, y) of an image file (a screenshot), as (red, green, blue)."""
    return _pixel_of(None, [str(path)], x, y)


def _pixel_of(display: Optional[Display], source: list[str], x: int, y: int) \
        -> tuple[int, int, int]:
    tool = "import" if display is not None else "convert"
    args = [tool, *source, "-crop", f"1x1+{x}+{y}", "+repage", "-depth", "8", "txt:-"]
    out = display.run(*args) if display is not None else _run(args, {"PATH": SYSTEM_PATH})
    match = re.search(r"#([0-9A-Fa-f]{6})", out)
    if match is None:
        raise HarnessError(f"could not read the pixel at ({x}, {y}) from: {out!r}")
    value = int(match.group(1), 16)
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def _parse_xprop(output: str, atom: str) -> Optional[str]:
    """The value part of `xprop -notype ATOM` output, or None when the property is not set.

    xprop writes "ATOM = value", "ATOM:" followed by indented lines for some types, "ATOM = "
    for an empty list, and "ATOM:  not found." when the property is absent.
    """
    text = output.strip()
    if not text.startswith(atom) or text.endswith("not found.") or "no such atom" in text:
        return None
    match = re.match(re.escape(atom) + r"\s*(?:=|:)\s*(.*)", text, re.S)
    return match.group(1).strip() if match else None


# --------------------------------------------------------------------------------------------
# Profile and App


def status_kib(pid: int, field: str) -> int:
    """A field in KiB of /proc/<pid>/status, such as VmRSS or VmHWM (the peak since clear_refs 5)."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise KeyError(field)


class Profile:
    """Home and XDG folders for one test. Reuse one Profile across launches to test persistence.

    The root lives directly under /tmp: the runtime folder holds Unix sockets, whose paths are
    limited to about 100 bytes, and pytest's own temporary paths get long.
    """

    def __init__(self, root: Optional[Path] = None):
        self.root = Path(root or tempfile.mkdtemp(prefix="vorn-e2e-"))
        self.home = self.root / "home"
        self.data = self.root / "data"
        self.config = self.root / "config"
        self.cache = self.root / "cache"
        self.runtime = self.root / "runtime"
        self.logs = self.root / "logs"
        for folder in (self.home, self.data, self.config, self.cache, self.logs):
            folder.mkdir(parents=True, exist_ok=True)
        self.runtime.mkdir(mode=0o700, exist_ok=True)
        self._launches = 0

    def next_log_prefix(self) -> Path:
        self._launches += 1
        return self.logs / f"launch{self._launches}"

    def write_gtk_settings(self, settings: dict[str, str]) -> None:
        """Sets GTK desktop settings for the next launches, as a desktop's settings.ini would:
        for instance {"gtk-enable-animations": "false"} makes the web view report
        prefers-reduced-motion, {"gtk-application-prefer-dark-theme": "true"} a dark scheme."""
        folder = self.config / "gtk-3.0"
        folder.mkdir(exist_ok=True)
        lines = ["[Settings]"] + [f"{name}={value}" for name, value in settings.items()]
        (folder / "settings.ini").write_text("\n".join(lines) + "\n")

    def remove(self) -> None:
        shutil.rmtree(self.root, ignore_errors=True)


@dataclass(frozen=True)
class Geometry:
    """A window's client area on the screen: top-left corner and size, in screen pixels."""
    x: int
    y: int
    width: int
    height: int


class _SessionBus:
    """A private D-Bus session bus for one launch.

    Without one, GLib autolaunches a bus with dbus-launch, and that daemon (and the accessibility
    bus it activates) detaches into a session of its own and outlives the test. Everything the
    private bus activates stays in its session, so stopping the session stops them all.
    """

    def __init__(self, runtime_dir: Path, env: dict):
        _require_tool("dbus-daemon")
        self.socket = runtime_dir / "bus"
        with contextlib.suppress(FileNotFoundError):
            self.socket.unlink()
        self._proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             f"--address=unix:path={self.socket}", "--print-address=1"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, start_new_session=True)
        line = self._proc.stdout.readline().strip()
        if not line:
            self.stop()
            raise HarnessError("dbus-daemon printed no address; it exited with "
                               f"{self._proc.returncode}")
        self.address = line

    def stop(self) -> None:
        if self._proc is not None:
            _stop_session(self._proc, grace=3)
            self._proc.stdout.close()
            self._proc = None

    def leftovers(self) -> list[tuple[int, str]]:
        return [] if self._proc is None else _session_members(self._proc.pid)


class App:
    """One launch of a program on a Display, in a session of its own.

    The environment is built from nothing: DISPLAY, HOME and the XDG folders of the profile,
    NO_AT_BRIDGE=1, WEBKIT_INSPECTOR_HTTP_SERVER on a free port, a private D-Bus session bus, a
    minimal PATH, plus `env` given by the test; a variable that `env` maps to None is left out, and
    with DBUS_SESSION_BUS_ADDRESS left out no private bus is started either. Standard output and
    error go to files in the profile's log folder.
    """

    def __init__(self, binary: Path | str, display: Display, profile: Profile,
                 args: Sequence[str] = (), env: Optional[dict] = None,
                 on_bus: Optional[Callable[[dict], None]] = None):
        """on_bus, when given, runs once the launch's private session bus is up and before the
        program starts, with the program's environment: the place to start a service the program
        should find on its bus (a settings portal stand-in)."""
        self.binary = Path(binary)
        self.on_bus = on_bus
        self.args = list(args)
        self.display = display
        self.profile = profile
        self.extra_env = dict(env or {})
        self.inspector_port = free_tcp_port()
        self.proc: Optional[subprocess.Popen] = None
        self._bus: Optional[_SessionBus] = None
        self._window: Optional[int] = None
        self._inspector: Optional[Inspector] = None
        prefix = profile.next_log_prefix()
        self.stdout_path = Path(f"{prefix}-stdout.txt")
        self.stderr_path = Path(f"{prefix}-stderr.txt")

    def __enter__(self) -> "App":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.close()

    def environment(self) -> dict:
        p = self.profile
        env = {
            "DISPLAY": self.display.name,
            "HOME": str(p.home),
            "XDG_DATA_HOME": str(p.data),
            "XDG_CONFIG_HOME": str(p.config),
            "XDG_CACHE_HOME": str(p.cache),
            "XDG_RUNTIME_DIR": str(p.runtime),
            "NO_AT_BRIDGE": "1",
            "WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{self.inspector_port}",
            "PATH": SYSTEM_PATH,
        }
        if self._bus is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = self._bus.address
        env.update(self.extra_env)
        # A test may take a variable away (None), e.g. DISPLAY for a program shown under Wayland.
        return {name: value for name, value in env.items() if value is not None}

    def start(self) -> "App":
        if not os.access(self.binary, os.X_OK):
            raise HarnessError(f"expected an executable program at {self.binary}; there is none")
        if self.extra_env.get("DBUS_SESSION_BUS_ADDRESS", "") is not None:
            self._bus = _SessionBus(self.profile.runtime, self.environment())
        if self.on_bus is not None:
            self.on_bus(self.environment())
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen([str(self.binary), *self.args], env=self.environment(),
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         start_new_session=True, cwd=self.profile.home)
        return self

    # Process -------------------------------------------------------------------------------

    @property
    def pid(self) -> int:
        if self.proc is None:
            raise HarnessError("the program is not started")
        return self.proc.pid

    @property
    def returncode(self) -> Optional[int]:
        """The exit status (negative: killed by that signal), or None while running."""
        return None if self.proc is None else self.proc.poll()

    def is_running(self) -> bool:
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout: float = 10.0) -> int:
        """Waits for the program's own process to end and returns its exit status."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise WaitTimeout(f"expected {self.binary.name} (pid {self.pid}) to exit within "
                              f"{timeout:g} s; it is still running, with "
                              f"{self.leftover_processes()} in its session") from None

    def processes(self) -> list[tuple[int, str]]:
        """Live processes of the program's session: the program and the web engine's helpers."""
        return [] if self.proc is None else _session_members(self.proc.pid)

    def leftover_processes(self) -> list[tuple[int, str]]:
        """Everything still alive that this launch started, the private bus included."""
        return self.processes() + (self._bus.leftovers() if self._bus else [])

    def wait_all_gone(self, timeout: float = 10.0) -> None:
        """Waits until no process of the program's session is left (the helpers exit after it)."""
        wait_until(self.processes, timeout, f"every process of {self.binary.name}'s session to "
                   "exit", check=lambda procs: not procs)

    def terminate(self, timeout: float = 5.0) -> int:
        """SIGTERM to the whole session, SIGKILL after timeout; returns the program's status.

        The launch is over afterwards: its private bus is stopped too.
        """
        self._close_inspector()
        if self.proc is not None:
            _stop_session(self.proc, grace=timeout)
        self._stop_bus()
        return self.proc.returncode

    def kill(self) -> int:
        """SIGKILL to the whole session at once; returns the program's status."""
        self._close_inspector()
        if self.proc is not None:
            _stop_session(self.proc, grace=0)
        self._stop_bus()
        return self.proc.returncode

    def _stop_bus(self) -> None:
        if self._bus is not None:
            self._bus.stop()

    def close(self) -> list[tuple[int, str]]:
        """Stops the program and its bus; returns what had to be killed besides the program.

        Whatever is returned was still alive after the program was asked to stop: a sign that
        something escaped the session or ignored SIGTERM.
        """
        self._close_inspector()
        survivors: list[tuple[int, str]] = []
        if self.proc is not None:
            if self.proc.poll() is None:
                _stop_session(self.proc, grace=5)
            else:
                # The program is gone; its helpers should follow on their own, shortly.
                with contextlib.suppress(WaitTimeout):
                    self.wait_all_gone(timeout=5)
                survivors += self.processes()
                _stop_session(self.proc, grace=2)
        self._stop_bus()
        survivors += self.leftover_processes()
        return survivors

    def stdout_text(self) -> str:
        return self.stdout_path.read_text(errors="replace")

    def stderr_text(self) -> str:
        return self.stderr_path.read_text(errors="replace")

    # Window --------------------------------------------------------------------------------

    def window(self, timeout: float = 20.0, name: Optional[str] = None) -> int:
        """The X id of the program's visible top-level window, waiting for it to appear.

        Found by _NET_WM_PID (GTK sets it), or by exact title when name is given. GTK also
        creates an invisible leader window per program; only mapped windows count. With several,
        the largest one wins.
        """
        if self._window is not None and name is None:
            return self._window

        def find():
            if not self.is_running():
                raise ProgramGone(f"{self.binary.name} exited with {self.returncode} before "
                                   f"showing a window; stderr: {self.stderr_text()[-2000:]!r}")
            if name is None:
                query = ["--pid", str(self.pid)]
            else:
                query = ["--name", f"^{re.escape(name)}$"]
            out = self.display.run("xdotool", "search", "--onlyvisible", *query, check=False)
            ids = [int(w) for w in out.split()]
            if not ids:
                return None
            return max(ids, key=lambda wid: (lambda g: g.width * g.height)(self._geometry(wid)))

        try:
            wid = wait_until(find, timeout, f"a visible window of {self.binary.name} "
                             f"(pid {self.pid}{', title ' + repr(name) if name else ''})",
                             interval=0.1)
        except WaitTimeout as error:
            raise WaitTimeout(f"{error}; visible windows: {self.display.visible_windows()}") \
                from None
        self._window = wid
        return wid

    def window_exists(self) -> bool:
        """Whether the window found earlier still exists (mapped or not)."""
        if self._window is None:
            return False
        return self.display.run("xwininfo", "-id", str(self._window), check=False,
                                timeout=5).strip() != ""

    def _geometry(self, wid: int) -> Geometry:
        # xwininfo, not `xdotool getwindowgeometry`: for a window reparented into a frame, the
        # latter reports a position off by the frame's extents.
        out = self.display.run("xwininfo", "-id", str(wid))
        fields = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)",
                                 out, re.M))
        try:
            return Geometry(int(fields["Absolute upper-left X"]),
                            int(fields["Absolute upper-left Y"]),
                            int(fields["Width"]), int(fields["Height"]))
        except KeyError:
            raise HarnessError(f"unexpected xwininfo output for window {wid}: {out!r}") from None

    def geometry(self) -> Geometry:
        """Position of the window's client area on the screen and its size, right now.

        A window with a client-side frame (GTK's, on a compositing desktop) draws its shadow inside
        its own X window and names the shadow's width in _GTK_FRAME_EXTENTS: the client area is what
        lies inside those extents.
        """
        outer = self._geometry(self.window())
        left, right, top, bottom = self.client_side_frame() or (0, 0, 0, 0)
        return Geometry(outer.x + left, outer.y + top, outer.width - left - right,
                        outer.height - top - bottom)

    def client_side_frame(self) -> Optional[tuple[int, int, int, int]]:
        """_GTK_FRAME_EXTENTS (left, right, top, bottom): the margin around the client area that a
        client-side frame takes inside the window for its shadow and grips; None without one."""
        value = self.xprop("_GTK_FRAME_EXTENTS")
        return None if value is None else tuple(int(v) for v in value.split(","))

    def map_state(self) -> str:
        """xwininfo's map state: IsViewable, IsUnMapped (e.g. minimised) or IsUnviewable."""
        out = self.display.run("xwininfo", "-id", str(self.window()))
        match = re.search(r"Map State:\s*(\w+)", out)
        return match.group(1) if match else f"<unknown: {out!r}>"

    def xprop(self, atom: str) -> Optional[str]:
        """The raw value of a window property, or None when it is not set."""
        out = self.display.run("xprop", "-id", str(self.window()), "-notype", atom)
        return _parse_xprop(out, atom)

    def wm_name(self) -> Optional[str]:
        value = self.xprop("_NET_WM_NAME") or self.xprop("WM_NAME")
        return None if value is None else json.loads(value)  # xprop quotes like JSON strings

    def motif_hints(self) -> Optional[list[int]]:
        """_MOTIF_WM_HINTS as [flags, functions, decorations, input_mode, status], or None.

        Flags bit 2 (value 2) set with decorations 0 is how a client asks for no frame.
        """
        value = self.xprop("_MOTIF_WM_HINTS")
        return None if value is None else [int(v, 0) for v in value.split(",")]

    def frame_extents(self) -> Optional[tuple[int, int, int, int]]:
        """_NET_FRAME_EXTENTS (left, right, top, bottom) set by the window manager, or None."""
        value = self.xprop("_NET_FRAME_EXTENTS")
        return None if value is None else tuple(int(v) for v in value.split(","))

    def net_wm_state(self) -> set[str]:
        """_NET_WM_STATE atoms without the prefix, e.g. {'MAXIMIZED_VERT', 'MAXIMIZED_HORZ'}."""
        value = self.xprop("_NET_WM_STATE") or ""
        return {a.strip().removeprefix("_NET_WM_STATE_") for a in value.split(",") if a.strip()}

    def screenshot(self, path: Path | str) -> Path:
        """Writes the window's area of the screen to a PNG file (what the user would see)."""
        return self.display.screenshot(path, crop=self.geometry())

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        """Colour of the screen pixel at window-relative (x, y)."""
        g = self.geometry()
        return self.display.pixel(g.x + x, g.y + y)

    def wait_pixel(self, x: int, y: int, expected: tuple[int, int, int], timeout: float = 10.0,
                   tolerance: int = 0) -> tuple[int, int, int]:
        """Waits until window-relative (x, y) shows expected (each channel within tolerance).

        The page's load event comes before its first paint reaches the screen, so anything that
        looks at the screen should first wait for a known colour to appear.
        """
        return wait_until(lambda: self.pixel(x, y), timeout,
                          f"the colour {expected} at ({x}, {y}) of the window",
                          interval=0.1, check=lambda rgb: all(
                              abs(a - b) <= tolerance for a, b in zip(rgb, expected)))

    # Inspector -----------------------------------------------------------------------------

    def inspector(self, timeout: float = 20.0,
                  page_filter: Callable[[str], bool] = lambda url: True) -> "Inspector":
        """The remote inspector of this launch's page, connected on first use.

        page_filter picks the page by the address the inspector lists for it, and so can wait for
        the page to have navigated to its own address.
        """
        if self._inspector is None or self._inspector.closed:
            self._inspector = Inspector(self.inspector_port, timeout=timeout,
                                        alive=self.is_running, page_filter=page_filter)
        return self._inspector

    def pointer(self) -> "Pointer":
        """Real input with coordinates relative to this app's window."""
        return Pointer(self.display, self)

    def _close_inspector(self) -> None:
        if self._inspector is not None:
            self._inspector.close()
            self._inspector = None


# --------------------------------------------------------------------------------------------
# Inspector


class Inspector:
    """A client of WebKit's remote inspector (enabled by WEBKIT_INSPECTOR_HTTP_SERVER).

    The HTTP page at the port lists the inspectable pages, each with a WebSocket path such as
    /socket/1/1/WebPage. On that socket the first message is Target.targetCreated naming the page's
    target; protocol commands for the page go out wrapped in Target.sendMessageToTarget, and their
    replies and events come back wrapped in Target.dispatchMessageFromTarget. A navigation that
    swaps the web process announces a provisional target and then Target.didCommitProvisionalTarget;
    the client follows it.
    """

    def __init__(self, port: int, timeout: float = 20.0,
                 alive: Optional[Callable[[], bool]] = None,
                 page_filter: Callable[[str], bool] = lambda url: True):
        self.port = port
        self.events: list[dict] = []
        self.closed = False
        self._alive = alive or (lambda: True)
        self._next_id = 0
        self._replies: dict[int, dict] = {}
        self._target: Optional[str] = None
        self._page_enabled = False
        self._runtime_enabled = False
        self._world_contexts: dict[str, int] = {}  # the latest announced, by script world name
        # The listing shows the address the page had when it was read (often about:blank during
        # start-up), so page_filter can wait for a particular page to be listed.
        path = wait_until(lambda: self._find_page(page_filter), timeout,
                          f"the remote inspector on 127.0.0.1:{port} to list a matching page")
        try:
            self._ws = websocket.create_connection(f"ws://127.0.0.1:{port}{path}",
                                                   timeout=timeout)
        except (OSError, websocket.WebSocketException) as error:
            raise InspectorError(f"could not open the inspector socket {path} on port "
                                 f"{port}: {error}") from error
        wait_until(lambda: self._pump(0.2) or self._target, timeout,
                   "Target.targetCreated from the inspector")

    def _find_page(self, page_filter) -> Optional[str]:
        if not self._alive():
            raise ProgramGone("the program exited before its inspector listed a page")
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/", timeout=2) as reply:
                listing = reply.read().decode("utf-8", "replace")
        except (urllib.error.URLError, OSError):
            return None
        # Each row holds the page address and an Inspect button whose handler names the socket.
        rows = re.findall(r'class="targeturl">([^<]*)</div>.*?(/socket/\d+/\d+/WebPage)',
                          listing, re.S)
        for url, path in rows:
            if page_filter(html.unescape(url)):
                return path
        return None

    def close(self) -> None:
        if not self.closed:
            self.closed = True
            with contextlib.suppress(Exception):
                self._ws.close()

    # Transport -----------------------------------------------------------------------------

    def _pump(self, timeout: float) -> None:
        """Reads one message if one arrives within timeout and files it."""
        self._ws.settimeout(timeout)
        try:
            raw = self._ws.recv()
        except websocket.WebSocketTimeoutException:
            return
        except (websocket.WebSocketConnectionClosedException, OSError) as error:
            self.close()
            raise ProgramGone("the inspector connection closed (did the program exit?)") \
                from error
        message = json.loads(raw)
        method = message.get("method")
        params = message.get("params", {})
        if method == "Target.targetCreated":
            info = params["targetInfo"]
            if info.get("type") == "page" and not info.get("isProvisional"):
                self._target = info["targetId"]
        elif method == "Target.didCommitProvisionalTarget":
            self._target = params["newTargetId"]
        elif method == "Target.targetDestroyed":
            if params.get("targetId") == self._target:
                self._target = None
        elif method == "Target.dispatchMessageFromTarget":
            inner = json.loads(params["message"])
            if "id" in inner:
                self._replies[inner["id"]] = inner
            else:
                self.events.append(inner)
                if inner.get("method") == "Runtime.executionContextCreated":
                    context = inner.get("params", {}).get("context", {})
                    self._world_contexts[context.get("name")] = context.get("id")
        elif "id" in message and "error" in message:
            # The wrapper itself failed (for example an unknown target): file it as the reply.
            self._replies[message["id"]] = message

    def call(self, method: str, params: Optional[dict] = None, timeout: float = 10.0) -> dict:
        """Sends one protocol command to the page and returns its result object."""
        if self.closed:
            raise ProgramGone(f"cannot send {method}: the inspector connection is closed")
        wait_until(lambda: self._target or self._pump(0.2), timeout,
                   f"a page target to send {method} to")
        self._next_id += 1
        call_id = self._next_id
        inner = json.dumps({"id": call_id, "method": method, "params": params or {}})
        try:
            self._ws.send(json.dumps({"id": call_id, "method": "Target.sendMessageToTarget",
                                      "params": {"targetId": self._target, "message": inner}}))
        except (websocket.WebSocketException, OSError) as error:
            self.close()
            raise ProgramGone(f"could not send {method}: {error}") from error
        deadline = time.monotonic() + timeout
        while call_id not in self._replies:
            if time.monotonic() >= deadline:
                raise WaitTimeout(f"expected a reply to {method} within {timeout:g} s; none came")
            self._pump(min(0.2, max(0.01, deadline - time.monotonic())))
        reply = self._replies.pop(call_id)
        if "error" in reply:
            raise InspectorError(f"{method} failed: {reply['error'].get('message', reply)}")
        return reply.get("result", {})

    # Script --------------------------------------------------------------------------------

    def world_context(self, name: str, timeout: float = 10.0) -> int:
        """The id of the execution context of the top document's script world `name` (an isolated
        world a user script or message handler was given), as the inspector last announced it."""
        if not self._runtime_enabled:
            self.enable_page_events()
            self.call("Runtime.enable")
            self._runtime_enabled = True

        def latest():
            self._pump(0.1)
            return self._world_contexts.get(name)
        return wait_until(latest, timeout, f"the inspector to announce the script world {name!r}",
                          interval=0, check=lambda value: value is not None)

    def evaluate(self, expression: str, await_promise: bool = False, timeout: float = 10.0,
                 world: Optional[str] = None) -> Any:
        """Evaluates expression in the page and returns its value as JSON data.

        undefined gives None. A thrown exception (or, with await_promise, a rejection) raises
        JSException with its text. WebKit's Runtime.evaluate has no awaitPromise of its own, so a
        promise is kept as a remote object and settled with Runtime.awaitPromise. With `world`, the
        expression runs in that isolated script world of the top document rather than the page's.
        """
        params = {"expression": expression, "returnByValue": not await_promise,
                  "objectGroup": "harness"}
        if world is not None:
            params["contextId"] = self.world_context(world)
        result = self.call("Runtime.evaluate", params, timeout)
        if await_promise and not result.get("wasThrown"):
            remote = result["result"]
            if remote.get("className") == "Promise" and "objectId" in remote:
                result = self.call("Runtime.awaitPromise",
                                   {"promiseObjectId": remote["objectId"], "returnByValue": True},
                                   timeout)
            elif "objectId" in remote:
                result = self.call("Runtime.callFunctionOn",
                                   {"objectId": remote["objectId"], "returnByValue": True,
                                    "functionDeclaration": "function() { return this; }"},
                                   timeout)
            with contextlib.suppress(InspectorError, WaitTimeout):
                self.call("Runtime.releaseObjectGroup", {"objectGroup": "harness"}, timeout)
        return self._value(expression, result)

    @staticmethod
    def _value(expression: str, result: dict) -> Any:
        remote = result.get("result", {})
        if result.get("wasThrown"):
            text = remote.get("description") or json.dumps(remote.get("value"))
            raise JSException(f"the page threw while evaluating {expression!r}: {text}")
        if remote.get("type") == "undefined":
            return None
        if "value" in remote:
            return remote["value"]
        raise InspectorError(f"the value of {expression!r} cannot be returned as JSON "
                             f"({remote.get('type')}: {remote.get('description')})")

    def wait_for(self, expression: str, timeout: float = 10.0, interval: float = 0.05,
                 await_promise: bool = False) -> Any:
        """Evaluates expression until its value is truthy and returns that value."""
        return wait_until(lambda: self.evaluate(expression, await_promise, timeout=max(timeout, 1)),
                          timeout, f"`{expression}` to become truthy in the page",
                          interval=interval)

    def enable_page_events(self) -> None:
        if not self._page_enabled:
            self.call("Page.enable")
            self._page_enabled = True

    def set_bootstrap_script(self, source: str) -> None:
        """Has source run in every new document of the page before the page's own scripts.

        It takes effect at the next load (see reload()). There is one such script; setting it
        again replaces it, and an empty source removes it.
        """
        self.enable_page_events()
        self.call("Page.setBootstrapScript", {"source": source})

    def reload(self, ignore_cache: bool = False, timeout: float = 20.0) -> None:
        """Reloads the page and waits for its load event."""
        self.enable_page_events()
        self.events.clear()
        self.call("Page.reload", {"ignoreCache": ignore_cache}, timeout)
        self.wait_event("Page.loadEventFired", timeout)

    def wait_event(self, method: str, timeout: float = 10.0,
                   predicate: Callable[[dict], bool] = lambda params: True) -> dict:
        """Waits for a protocol event of the page (received or already filed) and returns its
        params; the event and those before it are taken off the list."""
        def find():
            for index, event in enumerate(self.events):
                if event.get("method") == method and predicate(event.get("params", {})):
                    del self.events[:index + 1]
                    return event.get("params", {})
            self._pump(0.1)
            return None
        return wait_until(find, timeout, f"the inspector event {method}", interval=0,
                          check=lambda value: value is not None)


# --------------------------------------------------------------------------------------------
# Pointer


class Pointer:
    """Real pointer and keyboard input on a Display through xdotool (XTest).

    Coordinates are relative to the app's window (its client area) as it stands when the gesture
    begins; a gesture that moves the window keeps using the positions computed at its start, just
    as a hand on a mouse would.
    """

    def __init__(self, display: Display, app: Optional[App] = None):
        self.display = display
        self.app = app

    def _origin(self) -> tuple[int, int]:
        if self.app is None:
            return 0, 0
        g = self.app.geometry()
        return g.x, g.y

    def _xdotool(self, *commands: str) -> None:
        self.display.run("xdotool", *commands, timeout=30)

    def screen_position(self) -> tuple[int, int]:
        out = self.display.run("xdotool", "getmouselocation", "--shell")
        fields = dict(line.split("=", 1) for line in out.split())
        return int(fields["X"]), int(fields["Y"])

    def move(self, x: int, y: int) -> None:
        """Moves the pointer to window-relative (x, y)."""
        ox, oy = self._origin()
        self.move_on_screen(ox + x, oy + y)

    def move_on_screen(self, x: int, y: int) -> None:
        self._xdotool("mousemove", str(x), str(y))
        wait_until(self.screen_position, 5, f"the pointer at ({x}, {y})",
                   check=lambda pos: pos == (x, y))

    def down(self, button: int = 1) -> None:
        self._xdotool("mousedown", str(button))

    def up(self, button: int = 1) -> None:
        self._xdotool("mouseup", str(button))

    def click(self, x: int, y: int, button: int = 1, hold: float = 0.05) -> None:
        """Moves to window-relative (x, y), then presses and releases button."""
        self.move(x, y)
        self._xdotool("mousedown", str(button), "sleep", str(hold), "mouseup", str(button))

    def double_click(self, x: int, y: int, button: int = 1, hold: float = 0.04,
                     gap: float = 0.12) -> None:
        """Two presses with a human-like rhythm, well inside GTK's 400 ms double-click time."""
        self.move(x, y)
        b = str(button)
        self._xdotool("mousedown", b, "sleep", str(hold), "mouseup", b, "sleep", str(gap),
                      "mousedown", b, "sleep", str(hold), "mouseup", b)

    def drag(self, x0: int, y0: int, x1: int, y1: int, button: int = 1, steps: int = 20,
             step_delay: float = 0.015, hold: float = 0.05) -> None:
        """Presses at (x0, y0), moves in small steps to (x1, y1) with the button held, releases.

        Each step is a separate motion event, so the program sees a drag as a person makes it.
        """
        ox, oy = self._origin()
        self.move_on_screen(ox + x0, oy + y0)
        b = str(button)
        commands = ["mousedown", b, "sleep", str(hold)]
        for step in range(1, steps + 1):
            x = ox + x0 + round((x1 - x0) * step / steps)
            y = oy + y0 + round((y1 - y0) * step / steps)
            commands += ["mousemove", str(x), str(y), "sleep", str(step_delay)]
        commands += ["sleep", str(hold), "mouseup", b]
        try:
            self._xdotool(*commands)
        except BaseException:
            # Never leave a button held for the next test when xdotool failed midway.
            self.display.run("xdotool", "mouseup", b, check=False)
            raise

    def move_by_steps(self, dx: int, dy: int, steps: int = 20, step_delay: float = 0.015) -> None:
        """Moves from the current position by (dx, dy) in small steps (use inside held())."""
        x0, y0 = self.screen_position()
        commands = []
        for step in range(1, steps + 1):
            commands += ["mousemove", str(x0 + round(dx * step / steps)),
                         str(y0 + round(dy * step / steps)), "sleep", str(step_delay)]
        self._xdotool(*commands)

    @contextlib.contextmanager
    def held(self, button: int = 1) -> Iterator[None]:
        """Holds button down for the block and always releases it."""
        self.down(button)
        try:
            yield
        finally:
            self.up(button)

    @contextlib.contextmanager
    def keys_held(self, *keys: str) -> Iterator[None]:
        """Holds keys (xdotool names: alt, ctrl, shift, super) for the block, releasing always."""
        self._xdotool("keydown", *keys)
        try:
            yield
        finally:
            self.display.run("xdotool", "keyup", *reversed(keys), check=False)

    def key(self, *keys: str) -> None:
        """Presses and releases key combinations, e.g. key("ctrl+plus")."""
        self._xdotool("key", *keys)
