"""What the benchmark reads from the system: process trees, their memory and CPU time.

Kept apart from the runner so the arithmetic can be tested on fixtures without starting anything.
"""

from __future__ import annotations

import os
import statistics
from array import array
from dataclasses import dataclass
from pathlib import Path
from typing import Iterable, Mapping, Optional

PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# pagemap entry bits (Documentation/admin-guide/mm/pagemap.rst)
_PRESENT = 1 << 63
_FILE_OR_SHARED = 1 << 61
_PFN_MASK = (1 << 55) - 1


@dataclass(frozen=True)
class ProcInfo:
    pid: int
    ppid: int
    session: int
    name: str
    cpu_ticks: int  # utime + stime of all the process's threads, live and exited


def parse_stat(pid: int, text: str) -> ProcInfo:
    """One /proc/<pid>/stat line. The name sits in parentheses and may hold spaces or parentheses,
    so the fields are counted from the last closing one."""
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    # fields[0] is field 3 of proc(5): state; ppid is 4, session 6, utime 14, stime 15.
    return ProcInfo(pid=pid, ppid=int(fields[1]), session=int(fields[3]), name=name,
                    cpu_ticks=int(fields[11]) + int(fields[12]))


def proc_table(proc: Path = Path("/proc")) -> dict[int, ProcInfo]:
    """Every live process, read once. Processes that end while the table is read are left out."""
    table = {}
    for entry in os.listdir(proc):
        if not entry.isdigit():
            continue
        try:
            text = (proc / entry / "stat").read_text()
        except OSError:
            continue
        info = parse_stat(int(entry), text)
        if text[text.rindex(")") + 2] not in "ZX":
            table[info.pid] = info
    return table


def tree(table: Mapping[int, ProcInfo], root: int) -> set[int]:
    """The root, all its descendants, and whatever else runs in its session.

    The session catches helpers that were reparented after their parent exited (a double fork, as
    browsers do for some helpers); the descendants catch children that started a session of their own.
    """
    members = {pid for pid, info in table.items() if info.session == root}
    if root in table:
        members.add(root)
    children: dict[int, list[int]] = {}
    for info in table.values():
        children.setdefault(info.ppid, []).append(info.pid)
    pending = list(members)
    while pending:
        for child in children.get(pending.pop(), []):
            if child not in members:
                members.add(child)
                pending.append(child)
    return members


def cpu_ms(table: Mapping[int, ProcInfo], pids: Iterable[int]) -> float:
    return sum(table[pid].cpu_ticks for pid in pids if pid in table) * 1000.0 / CLOCK_TICKS


def idle_cpu_ms(before: Mapping[int, ProcInfo], after: Mapping[int, ProcInfo],
                pids: Iterable[int]) -> float:
    """CPU time the processes spent between two tables. A process that started in between counts
    from zero; a pid that was reused by another program (another name) counts from zero too."""
    total = 0
    for pid in pids:
        if pid not in after:
            continue
        start = before.get(pid)
        base = start.cpu_ticks if start is not None and start.name == after[pid].name else 0
        total += after[pid].cpu_ticks - base
    return total * 1000.0 / CLOCK_TICKS


ROLLUP_FIELDS = ("Rss", "Pss", "Pss_Anon", "Pss_File", "Pss_Shmem")


def parse_rollup(text: str) -> dict[str, int]:
    """The kB figures of /proc/<pid>/smaps_rollup that the report uses."""
    values = {}
    for line in text.splitlines():
        key, _, rest = line.partition(":")
        if key in ROLLUP_FIELDS:
            values[key] = int(rest.split()[0])
    return values


def pss_kib(pids: Iterable[int], proc: Path = Path("/proc")) -> dict[str, int]:
    """Summed smaps_rollup figures (kB) of the processes; ones that ended meanwhile count nothing."""
    total = dict.fromkeys(ROLLUP_FIELDS, 0)
    for pid in pids:
        try:
            values = parse_rollup((proc / str(pid) / "smaps_rollup").read_text())
        except OSError:
            continue
        for key in ROLLUP_FIELDS:
            total[key] += values.get(key, 0)
    return total


def _shared_ranges(smaps: str) -> list[tuple[int, int]]:
    """Address ranges of a /proc/<pid>/smaps text that may hold file or shared pages and hold any
    pages at all: backed by a file or shared. Private anonymous ranges are skipped; their pages are
    counted by Pss_Anon, and some are reservations of many gigabytes that would be slow to walk."""
    ranges = []
    current: Optional[tuple[int, int, bool]] = None
    for line in smaps.splitlines():
        head = line.split(None, 5)
        if head and "-" in head[0] and len(head) >= 5 and not head[0].endswith(":"):
            start, end = (int(part, 16) for part in head[0].split("-"))
            perms, inode = head[1], head[4]
            current = (start, end, inode != "0" or "s" in perms)
        elif line.startswith("Rss:") and current is not None:
            start, end, candidate = current
            if candidate and int(line.split()[1]) > 0:
                ranges.append((start, end))
    return ranges


def shared_page_frames(pid: int, proc: Path = Path("/proc")) -> set[int]:
    """Physical frames of the file-backed and shared pages a process has resident (needs root)."""
    frames: set[int] = set()
    try:
        ranges = _shared_ranges((proc / str(pid) / "smaps").read_text())
        with open(proc / str(pid) / "pagemap", "rb") as pagemap:
            for start, end in ranges:
                pagemap.seek(start // PAGE_SIZE * 8)
                entries = array("Q")
                entries.frombytes(pagemap.read((end - start) // PAGE_SIZE * 8))
                frames.update(e & _PFN_MASK for e in entries
                              if e & _PRESENT and e & _FILE_OR_SHARED)
    except OSError:
        pass
    return frames


def own_footprint_kib(pids: Iterable[int], anon_pss_kib: int, proc: Path = Path("/proc")) -> int:
    """The tree's memory counted as if nothing outside it ran: its anonymous PSS plus every distinct
    file-backed or shared page it maps, counted once.

    PSS divides a shared page among all processes that map it, so a library page that another program
    on the machine also maps (another engineer's WebKit test, say) counts half. On a shared machine
    that moved the same program's PSS by 60 MB from one launch to the next; this figure does not move.
    """
    frames: set[int] = set()
    for pid in pids:
        frames |= shared_page_frames(pid, proc)
    return anon_pss_kib + len(frames) * PAGE_SIZE // 1024


# --- Summaries --------------------------------------------------------------------------------------


@dataclass(frozen=True)
class Summary:
    median: float
    low: float
    high: float
    count: int


def summarise(values: Iterable[Optional[float]]) -> Optional[Summary]:
    """Median with min and max of the values that were measured (None: the launch failed)."""
    measured = [v for v in values if v is not None]
    if not measured:
        return None
    return Summary(statistics.median(measured), min(measured), max(measured), len(measured))


def ratio(value: Optional[Summary], reference: Optional[Summary]) -> Optional[float]:
    if value is None or reference is None or reference.median == 0:
        return None
    return value.median / reference.median
