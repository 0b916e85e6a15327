"""From raw launches to the summary, the target verdicts and the Markdown table."""

from __future__ import annotations

import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import report  # noqa: E402


def launch(host, round_, startup, pss_mib, cpu, taps, error=None):
    record = {"host": host, "round": round_, "loadavg_1min": 1.0, "startup_ms": startup,
              "pss_kib": {"Pss": pss_mib * 1024}, "footprint_kib": pss_mib * 1024 * 2,
              "idle_cpu_ms": cpu, "taps_ms": taps}
    if error:
        record = {"host": host, "round": round_, "loadavg_1min": 1.0, "error": error}
    return record


@pytest.fixture
def results():
    r = {
        "command": "scripts/bench", "date": "2025-01-01T00:00:00+00:00", "git_commit": "abc",
        "settings": {"rounds": 3, "taps_per_launch": 3},
        "machine": {"cpu": "cpu", "cores": 2, "memory": "1 MiB", "os": "os", "kernel": "k",
                    "webkitgtk": "w", "chromium": "c"},
        "loadavg_before": [1, 1, 1], "loadavg_after": [1, 1, 1], "duration_s": 61,
        "hosts": [{"key": "vorn", "label": "vorn", "note": ""},
                  {"key": "floor", "label": "floor host", "note": ""},
                  {"key": "chromium", "label": "Chromium", "note": "a note"}],
        "launches": [
            launch("vorn", 1, 500, 100, 20, [9, 10, 30]),
            launch("floor", 1, 480, 99, 20, [8, 8, 8]),
            launch("chromium", 1, 1000, 300, 100, [10, 11, 12]),
            launch("vorn", 2, 520, 101, 30, [10, 10, 10]),
            launch("floor", 2, 500, 100, 30, [9, 9, 9]),
            launch("chromium", 2, 900, 310, 100, [12, 12, 12]),
            launch("vorn", 3, 9999, 999, 999, [999], error="WaitTimeout: no page"),
            launch("floor", 3, 490, 101, 10, [8, 9, 10]),
            launch("chromium", 3, 950, 290, 120, [11, 11, 11]),
        ],
        "serving": {"page": {"real_us": 60.0, "cpu_us": 31.0}, "font": {"real_us": 4.0, "cpu_us": 3.0}},
        "size": {"stripped_bytes": 900_000, "unstripped_bytes": 1_000_000, "page_table_inside": True,
                 "icon_inside": True},
    }
    r["summary"] = report.summary(r)
    return r


def test_summary_leaves_failed_launches_out_and_relates_to_the_floor(results):
    vorn = results["summary"]["startup_ms"]["vorn"]
    assert (vorn["median"], vorn["min"], vorn["max"], vorn["count"]) == (510, 500, 520, 2)
    assert vorn["ratio_to_floor"] == pytest.approx(510 / 490)
    # A launch's tap figure is the median of its taps, so one slow tap does not move it.
    assert results["summary"]["tap_ms"]["vorn"]["max"] == 10


def test_targets_compare_vorn_with_the_right_host(results):
    verdicts = {row["target"]: row for row in report.targets(results)}
    startup_floor = verdicts["start-up ≤ 1.05 × floor host (vorn's settings)"]
    assert startup_floor["ratio"] == pytest.approx(510 / 490) and startup_floor["met"] is True
    assert verdicts["start-up ≤ 0.6 × Chromium"]["met"] is True          # 510 / 950
    assert verdicts["memory (PSS) ≤ 1.03 × floor host (vorn's settings)"]["met"] is True
    # vorn's idle median is 25 ms (20, 30), the floor's 20 ms (20, 30, 10): more than the floor.
    idle = verdicts["idle CPU ≤ floor host's"]
    assert idle["ratio"] == pytest.approx(25 / 20) and idle["met"] is False


def test_markdown_names_missed_targets_and_failed_launches(results):
    text = report.markdown(results)
    assert "| start-up ≤ 0.6 × Chromium | 0.54 × | met |" in text
    assert "| idle CPU ≤ floor host's | 1.25 × | **missed** |" in text
    assert "| tap to paint ≤ Chromium's | 0.91 × | met |" in text  # 10 against 11 ms
    assert "| page served in < 50 µs (CPU time) | 31.0 µs | met |" in text
    assert "round 3, vorn: the launch failed and is left out: WaitTimeout: no page" in text
    assert "- Chromium: a note." in text


def test_a_host_without_figures_gives_no_verdict(results):
    results["launches"] = [r for r in results["launches"] if r["host"] != "chromium"]
    results["summary"] = report.summary(results)
    verdicts = {row["target"]: row["met"] for row in report.targets(results)}
    assert verdicts["start-up ≤ 0.6 × Chromium"] is None
    assert "| Chromium | – | – | – | 0 |" in report.markdown(results)
