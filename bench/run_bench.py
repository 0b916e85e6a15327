"""Runs the benchmark: vorn against the floor host (twice), MiniBrowser and Chromium.

    /usr/bin/python3 bench/run_bench.py --build-dir build/bench [--rounds 7] [--taps 5] [--hosts ...]

scripts/bench builds everything and calls this; see bench/README.md for what is measured and how.
Every host is launched once per round, in the same order (A B C A B C ...), on one private X display,
each launch with a fresh profile. One launch yields every figure of that host for the round:

  start-up   spawn -> performance.timeOrigin + the navigation entry's loadEventEnd, both on
             CLOCK_REALTIME; the page draws its first number in its load handler.
  memory     3 s after that moment: PSS of the process tree, and the tree's own footprint; also the
             CPU time the tree has used so far, a start-up figure that a loaded machine barely moves.
  idle CPU   CPU time of the tree over the next 10 s.
  tap        then `taps` real clicks (XTest), each timed to the first changed frame of the number.

Writes results.json (every raw figure) and results.md (the table) into --out-dir.
"""

from __future__ import annotations

import argparse
import contextlib
import datetime
import json
import os
import platform
import re
import signal
import subprocess
import sys
import time
import urllib.request
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "shell" / "tests" / "e2e"))

import websocket  # noqa: E402  Debian's python3-websocket

import measure  # noqa: E402
import report  # noqa: E402
from harness import (MINIBROWSER, App, Display, HarnessError, Inspector, Profile,  # noqa: E402
                     _SessionBus, wait_until)

CHROMIUM = Path("/usr/bin/chromium")

# When the page's figures are read: the inspector is first asked this long after the spawn, so the
# start-up being timed is not slowed by the asking (the figures are kept by the page and read after
# the fact; a slower start only means more polls).
FIRST_POLL_DELAY_S = 1.5
MEMORY_AFTER_FIRST_NUMBER_S = 3.0
SETTLE_BEFORE_LAUNCH_S = 2.0
IDLE_WINDOW_S = 10.0

# The tap: a click below the number (well inside every host's page, away from any title bar) and a
# rectangle around the number, both relative to the window's client area. The same for every host,
# so every probe grabs the same number of pixels.
TAP_POINT = (500, 620)
TAP_REGION = (150, 170, 700, 400)  # x, y, width, height
TAP_GAP_S = 0.3

TIMELINE = ("(() => { const n = performance.getEntriesByType('navigation')[0];"
            " return n && n.loadEventEnd > 0 ? JSON.stringify({origin: performance.timeOrigin,"
            " loadEventEnd: n.loadEventEnd, number: document.getElementById('number-display')"
            ".textContent, fonts: [...document.fonts].map(f => f.status)}) : null; })()")


class LaunchFailed(RuntimeError):
    pass


# --- Hosts --------------------------------------------------------------------------------------------


@dataclass
class Host:
    key: str
    label: str
    kind: str  # "webkit": WebKit's remote inspector; "chromium": the DevTools protocol
    command: Callable[["Context", Profile], list[str]]
    url_prefix: Callable[["Context"], str]
    note: str = ""


@dataclass
class Context:
    build_dir: Path
    page_url: str  # the page on the local HTTP server, for the browsers


def _chromium_args(ctx: Context, profile: Profile) -> list[str]:
    args = [str(CHROMIUM), f"--app={ctx.page_url}", f"--user-data-dir={profile.root / 'chromium'}",
            "--no-first-run", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--no-default-browser-check", "--window-size=1000,700",
            "--remote-debugging-port=0"]
    if os.geteuid() == 0:
        args.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox on
    return args


HOSTS = {
    "vorn": Host("vorn", "vorn", "webkit",
                 lambda ctx, p: [str(ctx.build_dir / "shell" / "vorn")],
                 lambda ctx: "hull://localhost/"),
    "floor": Host("floor", "floor host, vorn's settings", "webkit",
                  lambda ctx, p: [str(ctx.build_dir / "bench" / "floor_vorn_settings")],
                  lambda ctx: "hull://localhost/"),
    "floor-default": Host("floor-default", "floor host, WebKitGTK defaults", "webkit",
                          lambda ctx, p: [str(ctx.build_dir / "bench" / "floor_default_settings")],
                          lambda ctx: "hull://localhost/"),
    "minibrowser": Host("minibrowser", "MiniBrowser (WebKitGTK)", "webkit",
                        lambda ctx, p: [str(MINIBROWSER), ctx.page_url],
                        lambda ctx: ctx.page_url,
                        "its own window size (1024 x 768, toolbar included): it has no size option"),
    "chromium": Host("chromium", "Chromium, app mode", "chromium", _chromium_args,
                     lambda ctx: ctx.page_url),
}

class TimedApp(App):
    """An App that notes the wall-clock time right before the spawn, leaves out of the environment
    the inspector variable for a host that does not read it, and keeps temporary files in the
    profile."""

    def __init__(self, argv: list[str], display: Display, profile: Profile, keep_inspector: bool):
        super().__init__(argv[0], display, profile, args=argv[1:])
        self.keep_inspector = keep_inspector
        self.spawn_ns = 0

    def environment(self) -> dict:
        env = super().environment()
        if not self.keep_inspector:
            env.pop("WEBKIT_INSPECTOR_HTTP_SERVER", None)
        # Temporary files inside the profile, so they go with it (Chromium leaves a folder for its
        # singleton socket behind in the temporary folder at every launch).
        temporary = self.profile.root / "tmp"
        temporary.mkdir(exist_ok=True)
        env["TMPDIR"] = str(temporary)
        return env

    def start(self) -> "TimedApp":
        # App.start, with the time taken as late as possible before the program's own process starts.
        self._bus = _SessionBus(self.profile.runtime, self.environment())
        env = self.environment()
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.spawn_ns = time.time_ns()
            self.proc = subprocess.Popen([str(self.binary), *self.args], env=env,
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         start_new_session=True, cwd=self.profile.home)
        return self


# --- Reading the page's timeline -------------------------------------------------------------------


def _read_webkit(app: TimedApp, url_prefix: str, timeout: float) -> dict:
    inspector = Inspector(app.inspector_port, timeout=timeout, alive=app.is_running,
                          page_filter=lambda url: url.startswith(url_prefix))
    try:
        value = wait_until(lambda: inspector.evaluate(TIMELINE), timeout,
                           "the page's load event to have ended", interval=0.1)
    finally:
        inspector.close()
    return json.loads(value)


def _read_chromium(app: TimedApp, url_prefix: str, timeout: float) -> dict:
    port_file = app.profile.root / "chromium" / "DevToolsActivePort"
    port = wait_until(lambda: int(port_file.read_text().split()[0]), timeout,
                      f"Chromium to write its DevTools port to {port_file}", interval=0.1)

    def page_socket() -> Optional[str]:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=2) as reply:
            targets = json.load(reply)
        for target in targets:
            if target.get("type") == "page" and target.get("url", "").startswith(url_prefix):
                return target["webSocketDebuggerUrl"]
        return None

    address = wait_until(page_socket, timeout, "Chromium to list the page", interval=0.1)
    # Without an Origin header: Chromium refuses DevTools sockets from origins it was not told of.
    socket = websocket.create_connection(address, timeout=timeout, suppress_origin=True)
    try:
        calls = iter(range(1, 1_000_000))

        def evaluate() -> Optional[str]:
            call = next(calls)
            socket.send(json.dumps({"id": call, "method": "Runtime.evaluate",
                                    "params": {"expression": TIMELINE, "returnByValue": True}}))
            while True:
                message = json.loads(socket.recv())
                if message.get("id") == call:
                    return message.get("result", {}).get("result", {}).get("value")

        value = wait_until(evaluate, timeout, "the page's load event to have ended", interval=0.1)
    finally:
        socket.close()
    return json.loads(value)


# --- One launch -------------------------------------------------------------------------------------


def _sleep_until(deadline_ns: int) -> None:
    remaining = (deadline_ns - time.time_ns()) / 1e9
    if remaining > 0:
        time.sleep(remaining)


def _tap(display: Display, probe: Path, app: TimedApp) -> float:
    g = app.geometry()
    x, y, w, h = TAP_REGION
    out = display.run(str(probe), str(g.x + TAP_POINT[0]), str(g.y + TAP_POINT[1]),
                      str(g.x + x), str(g.y + y), str(w), str(h), "3000", timeout=20, check=False)
    try:
        return float(out.strip())
    except ValueError:
        raise LaunchFailed(f"the tap probe measured nothing (output {out!r})") from None


def run_launch(host: Host, ctx: Context, display: Display, probe: Path, taps: int,
               timeout: float) -> dict:
    profile = Profile()
    app = TimedApp(host.command(ctx, profile), display, profile, keep_inspector=host.kind == "webkit")
    record: dict = {"host": host.key, "loadavg_1min": os.getloadavg()[0]}
    try:
        app.start()
        time.sleep(FIRST_POLL_DELAY_S)
        reader = _read_webkit if host.kind == "webkit" else _read_chromium
        timeline = reader(app, host.url_prefix(ctx), timeout)
        first_ns = int((timeline["origin"] + timeline["loadEventEnd"]) * 1e6)
        record["startup_ms"] = (first_ns - app.spawn_ns) / 1e6
        record["first_number"] = timeline["number"]
        record["font_status"] = timeline["fonts"]

        memory_at = first_ns + int(MEMORY_AFTER_FIRST_NUMBER_S * 1e9)
        record["memory_late_ms"] = max(0.0, (time.time_ns() - memory_at) / 1e6)
        _sleep_until(memory_at)
        table = measure.proc_table()
        pids = measure.tree(table, app.pid)
        record["startup_cpu_ms"] = measure.cpu_ms(table, pids)
        record["processes"] = sorted(
            ({"name": table[pid].name, "cpu_ms": measure.cpu_ms(table, [pid])} | measure.pss_kib([pid])
             for pid in pids), key=lambda p: p["name"])
        pss = measure.pss_kib(pids)
        record["pss_kib"] = pss
        record["footprint_kib"] = measure.own_footprint_kib(pids, pss["Pss_Anon"])

        before = measure.proc_table()
        time.sleep(IDLE_WINDOW_S)
        after = measure.proc_table()
        record["idle_cpu_ms"] = measure.idle_cpu_ms(before, after, measure.tree(after, app.pid))

        record["taps_ms"] = []
        for _ in range(taps):
            record["taps_ms"].append(_tap(display, probe, app))
            time.sleep(TAP_GAP_S)
        if not app.is_running():
            raise LaunchFailed(f"{host.key} exited during the launch with {app.returncode}")
    except (HarnessError, AssertionError, LaunchFailed, OSError, ValueError, KeyError,
            websocket.WebSocketException) as error:
        record["error"] = f"{type(error).__name__}: {error}"
        with contextlib.suppress(OSError):
            record["stderr_tail"] = app.stderr_text()[-1500:]
    finally:
        app.close()
        profile.remove()
    return record


# --- The run ----------------------------------------------------------------------------------------


def _command_output(*args: str) -> str:
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=30).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return ""


def machine() -> dict:
    cpu = ""
    with contextlib.suppress(OSError):
        match = re.search(r"^model name\s*:\s*(.*)$", Path("/proc/cpuinfo").read_text(), re.M)
        cpu = match.group(1) if match else ""
    memory = ""
    with contextlib.suppress(OSError):
        match = re.search(r"^MemTotal:\s*(\d+)", Path("/proc/meminfo").read_text(), re.M)
        memory = f"{int(match.group(1)) // 1024} MiB" if match else ""
    os_name = ""
    with contextlib.suppress(OSError):
        match = re.search(r'^PRETTY_NAME="(.*)"', Path("/etc/os-release").read_text(), re.M)
        os_name = match.group(1) if match else ""
    return {
        "cpu": cpu, "cores": os.cpu_count(), "memory": memory, "os": os_name,
        "kernel": platform.release(),
        "webkitgtk": _command_output("dpkg-query", "-W", "-f=${Version}", "libwebkit2gtk-4.1-0"),
        "chromium": _command_output("dpkg-query", "-W", "-f=${Version}", "chromium"),
        "compiler": (_command_output("c++", "--version").splitlines() or [""])[0],
    }


def serving(build_dir: Path) -> dict:
    """The Google Benchmark of the request handler, as medians of five repetitions."""
    out = subprocess.run([str(build_dir / "bench" / "serve_bench"), "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_min_time=0.2",
                          "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        return {"error": out.stderr.strip()[-2000:]}
    data = json.loads(out.stdout)
    result = {}
    for bench in data["benchmarks"]:
        if bench.get("error_occurred"):
            return {"error": f"{bench['name']}: {bench.get('error_message')}"}
        if bench.get("aggregate_name") == "median":
            name = bench["run_name"].split("/")[-1]
            scale = {"us": 1.0, "ns": 1e-3, "ms": 1e3}[bench["time_unit"]]
            result[name] = {"real_us": bench["real_time"] * scale, "cpu_us": bench["cpu_time"] * scale}
    return result


def executable_size(build_dir: Path) -> dict:
    """The stripped size of vorn, and whether the page and icon are inside it."""
    binary = build_dir / "shell" / "vorn"
    stripped = build_dir / "bench" / "vorn.stripped"
    subprocess.run(["strip", "-o", str(stripped), str(binary)], check=True)
    symbols = _command_output("nm", "-C", "--defined-only", str(binary))
    return {
        "stripped_bytes": stripped.stat().st_size,
        "unstripped_bytes": binary.stat().st_size,
        # With hidden visibility the link may fold the table into its one reader and keep only the
        # assets' byte arrays, which the generator names asset_0, asset_1, ...
        "page_table_inside": "vorn_embedded_assets" in symbols or "(anonymous namespace)::asset_0" in symbols,
        "icon_inside": "vorn_default_icon" in symbols,
    }


def start_page_server() -> tuple[subprocess.Popen, str]:
    server = subprocess.Popen([sys.executable, str(HERE / "page_server.py"), str(ROOT / "page")],
                              stdout=subprocess.PIPE, text=True, start_new_session=True)
    line = server.stdout.readline().strip()
    if not line.isdigit():
        server.kill()
        raise HarnessError(f"the page server did not report its port (it said {line!r})")
    return server, f"http://127.0.0.1:{line}/"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", type=Path, required=True)
    parser.add_argument("--out-dir", type=Path, default=HERE)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--taps", type=int, default=5)
    parser.add_argument("--hosts", nargs="+", choices=list(HOSTS), default=list(HOSTS))
    parser.add_argument("--timeout", type=float, default=40.0, help="seconds a host may take to load")
    parser.add_argument("--command", default="scripts/bench", help="the command line to report")
    args = parser.parse_args()
    if args.rounds < 1 or args.taps < 1:
        parser.error("--rounds and --taps must be at least 1")
    build_dir = args.build_dir.resolve()
    probe = build_dir / "bench" / "tap_probe"
    for needed in [probe, build_dir / "shell" / "vorn"]:
        if not needed.exists():
            parser.error(f"{needed} is missing: build the bench targets first (scripts/bench does)")

    # A stop from outside (Ctrl-C, a timeout's SIGTERM) still stops the display and the hosts.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    started = datetime.datetime.now(datetime.timezone.utc)
    hosts = [HOSTS[key] for key in args.hosts]
    results = {
        "command": args.command,
        "date": started.isoformat(timespec="seconds"),
        "machine": machine(),
        "git_commit": _command_output("git", "-C", str(ROOT), "rev-parse", "HEAD"),
        "settings": {"rounds": args.rounds, "taps_per_launch": args.taps,
                     "memory_after_first_number_s": MEMORY_AFTER_FIRST_NUMBER_S,
                     "idle_window_s": IDLE_WINDOW_S, "tap_point": TAP_POINT, "tap_region": TAP_REGION},
        "hosts": [{"key": h.key, "label": h.label, "note": h.note} for h in hosts],
        "loadavg_before": os.getloadavg(),
        "launches": [],
    }
    print("serving benchmark ...", flush=True)
    results["serving"] = serving(build_dir)
    results["size"] = executable_size(build_dir)

    server, page_url = start_page_server()
    ctx = Context(build_dir=build_dir, page_url=page_url)
    display = Display()
    try:
        display.start()
        for number in range(1, args.rounds + 1):
            # Each round starts one host further on, so no host always follows the same one (say,
            # the heaviest), and every launch waits a moment for the previous one's leftovers.
            shift = (number - 1) % len(hosts)
            for host in hosts[shift:] + hosts[:shift]:
                time.sleep(SETTLE_BEFORE_LAUNCH_S)
                record = run_launch(host, ctx, display, probe, args.taps, args.timeout)
                record["round"] = number
                results["launches"].append(record)
                print(f"round {number}/{args.rounds} {host.key:14} {report.launch_line(record)}",
                      flush=True)
    finally:
        display.stop()
        server.terminate()
        with contextlib.suppress(subprocess.TimeoutExpired):
            server.wait(timeout=5)
        server.stdout.close()

    results["loadavg_after"] = os.getloadavg()
    results["duration_s"] = round((datetime.datetime.now(datetime.timezone.utc) - started).total_seconds())
    results["summary"] = report.summary(results)
    args.out_dir.mkdir(parents=True, exist_ok=True)
    (args.out_dir / "results.json").write_text(json.dumps(results, indent=1) + "\n")
    (args.out_dir / "results.md").write_text(report.markdown(results))
    print(report.markdown(results))
    failed = [r for r in results["launches"] if "error" in r]
    return 1 if failed and len(failed) == len(results["launches"]) else 0


if __name__ == "__main__":
    sys.exit(main())
