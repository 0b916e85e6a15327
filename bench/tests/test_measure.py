"""Reading process trees, CPU time and memory, on fixtures and on real processes."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "shell" / "tests" / "e2e"))

import measure  # noqa: E402
from harness import wait_until  # noqa: E402
from measure import ProcInfo  # noqa: E402


def test_stat_fields_are_counted_from_the_last_parenthesis():
    line = "4242 (Web (Content) x) S 17 4242 4200 0 -1 4194560 1 0 0 0 250 75 0 0 20 0 9 0 1 2 3"
    info = measure.parse_stat(4242, line)
    assert (info.name, info.ppid, info.session, info.cpu_ticks) == ("Web (Content) x", 17, 4200, 325)


def _table(*rows):
    return {pid: ProcInfo(pid, ppid, session, name, ticks) for pid, ppid, session, name, ticks in rows}


def test_tree_takes_descendants_and_session_members_and_nothing_else():
    table = _table(
        (1, 0, 1, "init", 0),
        (100, 50, 100, "vorn", 0),            # the launched program leads its session
        (101, 100, 100, "WebKitWebProcess", 0),
        (102, 101, 102, "helper-with-own-session", 0),  # a descendant that left the session
        (103, 102, 102, "its-child", 0),
        (104, 1, 100, "reparented-helper", 0),   # its parent exited; still in the session
        (200, 1, 200, "someone-else", 0),
        (201, 200, 200, "someone-elses-child", 0),
    )
    assert measure.tree(table, 100) == {100, 101, 102, 103, 104}


def test_idle_cpu_counts_only_what_was_spent_in_between():
    tick_ms = 1000 / measure.CLOCK_TICKS
    before = _table((10, 1, 10, "ui", 100), (11, 10, 10, "web", 50), (12, 10, 10, "gone", 5),
                    (13, 10, 10, "old-name", 1000))
    after = _table((10, 1, 10, "ui", 103), (11, 10, 10, "web", 51), (14, 10, 10, "new", 2),
                   (13, 10, 10, "reused-pid", 4))
    # 3 + 1 for the survivors, 2 for the newcomer, 4 for the reused pid counted from zero.
    assert measure.idle_cpu_ms(before, after, [10, 11, 12, 13, 14]) == pytest.approx(10 * tick_ms)


SMAPS = """\
55d0c0000000-55d0c0100000 r-xp 00000000 08:01 1234    /usr/lib/libwebkit.so
Size:               1024 kB
Rss:                 512 kB
7f0000000000-7f0800000000 ---p 00000000 00:00 0
Size:           33554432 kB
Rss:                   0 kB
7f1000000000-7f1000200000 rw-p 00000000 00:00 0       [heap]
Size:               2048 kB
Rss:                2048 kB
7f2000000000-7f2000010000 rw-s 00000000 00:01 0       /dev/zero (deleted)
Size:                 64 kB
Rss:                  16 kB
7f3000000000-7f3000010000 r--p 00000000 08:01 999     /usr/share/fonts/unused.ttf
Size:                 64 kB
Rss:                   0 kB
VmFlags: rd mr mw me
"""


def test_shared_ranges_are_resident_file_or_shared_mappings():
    assert measure._shared_ranges(SMAPS) == [(0x55d0c0000000, 0x55d0c0100000),
                                             (0x7f2000000000, 0x7f2000010000)]


def test_rollup_sums_over_processes_and_skips_ones_that_are_gone(tmp_path):
    for pid, pss in [(1, 100), (2, 50)]:
        (tmp_path / str(pid)).mkdir()
        (tmp_path / str(pid) / "smaps_rollup").write_text(
            f"00400000-7ffc [rollup]\nRss: {pss * 2} kB\nPss: {pss} kB\nPss_Anon: {pss - 10} kB\n"
            f"Pss_File: 10 kB\nPss_Shmem: 0 kB\nSwap: 0 kB\n")
    total = measure.pss_kib([1, 2, 3], proc=tmp_path)
    assert total == {"Rss": 300, "Pss": 150, "Pss_Anon": 130, "Pss_File": 20, "Pss_Shmem": 0}


@pytest.mark.skipif(os.geteuid() != 0, reason="physical frame numbers are shown to root only")
def test_footprint_counts_a_page_shared_by_two_processes_once():
    sleepers = [subprocess.Popen(["sleep", "30"]) for _ in range(2)]
    try:
        # Read them only once they sleep: before that one may still be the forked Python, or loading.
        for p in sleepers:
            wait_until(lambda: os.readlink(f"/proc/{p.pid}/exe").endswith("/sleep")
                       and Path(f"/proc/{p.pid}/stat").read_text().rsplit(")", 1)[1].split()[0] == "S",
                       5, f"process {p.pid} to sleep")
        a, b = (measure.shared_page_frames(p.pid) for p in sleepers)
        assert a and b
        # Two runs of one program map the same library pages: the footprint of both is their union,
        # far less than the sum.
        assert len(a & b) > len(a) // 2
        both = measure.own_footprint_kib([p.pid for p in sleepers], anon_pss_kib=0)
        assert both == len(a | b) * measure.PAGE_SIZE // 1024
    finally:
        for p in sleepers:
            p.kill()
            p.wait()


def test_summary_takes_median_and_range_of_measured_values_only():
    s = measure.summarise([30.0, None, 10.0, 20.0, 50.0])
    assert (s.median, s.low, s.high, s.count) == (25.0, 10.0, 50.0, 4)
    assert measure.summarise([None, None]) is None
    assert measure.ratio(s, measure.summarise([50.0])) == pytest.approx(0.5)
    assert measure.ratio(s, None) is None
