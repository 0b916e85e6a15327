"""pytest fixtures for the end-to-end tests: a display per module, a profile and launcher per test.

Environment:
  VORN_BINARY     the vorn executable under test (CTest sets it); tests that need it skip without it.
  VORN_E2E_KEEP   when set, a failed test keeps its profile folder (logs, local storage and a
                  screenshot taken at the failure) and prints where it is.
  VORN_E2E_WM     the window manager of the private display: openbox (the default), fluxbox,
                  icewm or xfwm4; the others are for trying window behaviour by hand.
"""

from __future__ import annotations

import os
from pathlib import Path

import pytest

from harness import App, Display, Profile


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # Lets fixtures see in their teardown whether the test itself failed.
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"report_{report.when}", report)


def _failed(request) -> bool:
    report = getattr(request.node, "report_call", None)
    return report is not None and report.failed


@pytest.fixture(scope="module")
def display():
    with Display() as d:
        yield d


@pytest.fixture
def profile(request):
    p = Profile()
    yield p
    if _failed(request) and os.environ.get("VORN_E2E_KEEP"):
        print(f"\nkept the profile of the failed test at {p.root}")
    else:
        p.remove()


@pytest.fixture
def launch(display, profile, request):
    """launch(binary, args=(), env=None, on_bus=None) -> App, started on the module's display.

    All launches of one test share its profile, so a second launch sees what the first one saved.
    At teardown every launch is stopped; a process that survives that is reported as an error.
    """
    apps: list[App] = []

    def start(binary, args=(), env=None, on_bus=None) -> App:
        app = App(binary, display, profile, args=args, env=env, on_bus=on_bus)
        apps.append(app)
        return app.start()

    yield start

    if _failed(request):
        if os.environ.get("VORN_E2E_KEEP"):
            try:
                display.screenshot(profile.logs / "failure.png")
            except Exception as error:  # A broken display must not hide the test's own failure.
                print(f"\nno failure screenshot: {error}")
        for app in apps:
            print(f"\n--- {app.binary.name} (pid {app.proc.pid if app.proc else '-'}, "
                  f"status {app.returncode}) stderr, last lines ---\n"
                  + "\n".join(app.stderr_text().splitlines()[-40:]))
    problems = []
    for app in apps:
        survivors = app.close()
        if survivors:
            problems.append(f"{app.binary.name}: {survivors}")
    if problems:
        pytest.fail("processes were still alive after the program was stopped and had to be "
                    "killed: " + "; ".join(problems))


@pytest.fixture(scope="session")
def vorn_binary() -> Path:
    value = os.environ.get("VORN_BINARY")
    if not value:
        pytest.skip("VORN_BINARY is not set; point it at the built vorn executable "
                    "(ctest sets it)")
    path = Path(value)
    if not (path.is_file() and os.access(path, os.X_OK)):
        pytest.fail(f"VORN_BINARY={value} is not an executable file")
    return path


@pytest.fixture
def vorn(launch, vorn_binary):
    """vorn(env=None, on_bus=None) -> App: launches the program under test without arguments."""
    return lambda env=None, on_bus=None: launch(vorn_binary, env=env, on_bus=on_bus)
