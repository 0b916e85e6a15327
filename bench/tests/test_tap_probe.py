"""The tap probe against a target whose answer time is known, on a private display.

Needs the bench build: VORN_BENCH_BUILD_DIR (default build/bench) with bench/tap_probe and
bench/tests/tap_target in it.
"""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "shell" / "tests" / "e2e"))

from harness import SYSTEM_PATH, Display  # noqa: E402

BUILD = Path(os.environ.get("VORN_BENCH_BUILD_DIR", ROOT / "build" / "bench"))
PROBE = BUILD / "bench" / "tap_probe"
TARGET = BUILD / "bench" / "tap_target"

# The target's window: 400 x 300 at (200, 150); it paints a square at (150, 100)-(250, 200) inside.
WX, WY = 200, 150
CLICK = (WX + 50, WY + 250)
SQUARE_REGION = (WX + 100, WY + 50, 200, 200)

pytestmark = pytest.mark.skipif(not (PROBE.exists() and TARGET.exists()),
                                reason=f"the bench tools are not built in {BUILD}")


@pytest.fixture(scope="module")
def display():
    with Display() as d:
        yield d


def probe(display: Display, click, region, timeout_ms: int = 1000) -> subprocess.CompletedProcess:
    return subprocess.run([str(PROBE), *map(str, click), *map(str, region), str(timeout_ms)],
                          env={"DISPLAY": display.name, "PATH": SYSTEM_PATH},
                          capture_output=True, text=True, timeout=30)


def with_target(display: Display, delay_ms: int):
    target = subprocess.Popen([str(TARGET), str(WX), str(WY), str(delay_ms)],
                              env={"DISPLAY": display.name, "PATH": SYSTEM_PATH},
                              stdout=subprocess.PIPE, text=True)
    assert target.stdout.readline().strip() == "ready"
    return target


@pytest.mark.parametrize("delay_ms", [0, 150])
def test_reports_the_time_until_the_watched_rectangle_changes(display, delay_ms):
    target = with_target(display, delay_ms)
    try:
        done = probe(display, CLICK, SQUARE_REGION)
    finally:
        target.kill()
        target.wait()
    assert done.returncode == 0, done.stderr
    measured = float(done.stdout)
    # The probe wakes on damage and polls every 2 ms at the latest; the rest is scheduling.
    assert delay_ms <= measured < delay_ms + 30, f"measured {measured} ms for a {delay_ms} ms answer"


def test_a_change_outside_the_watched_rectangle_is_not_an_answer(display):
    target = with_target(display, 0)
    try:
        # The window's top strip stays white when the square is painted below it.
        done = probe(display, CLICK, (WX, WY, 400, 40), timeout_ms=400)
    finally:
        target.kill()
        target.wait()
    assert done.returncode == 1
    assert "nothing changed in the watched rectangle within 400 ms" in done.stderr


@pytest.mark.parametrize("args, message", [
    (["10", "10", "0", "0", "5"], "usage:"),
    (["10", "10", "0", "0", "5", "x"], "`x` is not a whole number"),
    (["10", "10", "0", "0", "0", "5"], "must not be empty"),
    (["10", "10", "1900", "0", "100", "100"], "does not lie on the 1920x1080 screen"),
])
def test_bad_arguments_are_refused_with_a_message(display, args, message):
    done = subprocess.run([str(PROBE), *args], env={"DISPLAY": display.name, "PATH": SYSTEM_PATH},
                          capture_output=True, text=True, timeout=30)
    assert done.returncode == 2
    assert message in done.stderr
