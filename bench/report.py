"""Turns the raw launches of a benchmark run into the summary and the Markdown report."""

from __future__ import annotations

import statistics
from typing import Callable, Optional

from measure import Summary, ratio, summarise

FLOOR = "floor"
VORN = "vorn"
CHROMIUM = "chromium"

# metric key -> (title, unit, how to read it from one launch record, decimals)
METRICS: dict[str, tuple[str, str, Callable[[dict], Optional[float]], int]] = {
    "startup_ms": ("Start-up: spawn to first number drawn", "ms",
                   lambda r: r.get("startup_ms"), 0),
    "startup_cpu_ms": ("Start-up CPU: CPU time of the tree until 3 s after the first number", "ms",
                       lambda r: r.get("startup_cpu_ms"), 0),
    "pss_mib": ("Memory: PSS of the process tree, 3 s after the first number", "MiB",
                lambda r: r["pss_kib"]["Pss"] / 1024 if "pss_kib" in r else None, 1),
    "footprint_mib": ("Memory: the tree's own footprint (anonymous PSS + its shared pages counted once)",
                      "MiB", lambda r: r["footprint_kib"] / 1024 if "footprint_kib" in r else None, 1),
    "idle_cpu_ms": ("Idle CPU: CPU time of the tree over 10 s after start-up", "ms",
                    lambda r: r.get("idle_cpu_ms"), 0),
    "tap_ms": ("Tap to paint: click to the first frame of the new number (median of a launch's taps)",
               "ms", lambda r: statistics.median(r["taps_ms"]) if r.get("taps_ms") else None, 1),
}

# (metric, what vorn is compared with, the largest allowed ratio, how the target reads)
TARGETS = [
    ("startup_ms", FLOOR, 1.05, "start-up ≤ 1.05 × floor host (vorn's settings)"),
    ("startup_ms", CHROMIUM, 0.6, "start-up ≤ 0.6 × Chromium"),
    ("pss_mib", FLOOR, 1.03, "memory (PSS) ≤ 1.03 × floor host (vorn's settings)"),
    ("pss_mib", CHROMIUM, 0.6, "memory (PSS) ≤ 0.6 × Chromium"),
    ("idle_cpu_ms", FLOOR, 1.0, "idle CPU ≤ floor host's"),
    ("tap_ms", CHROMIUM, 1.0, "tap to paint ≤ Chromium's"),
]
SERVE_LIMIT_US = 50.0
SIZE_LIMIT_BYTES = 1_000_000


def summary(results: dict) -> dict:
    """Per metric and host: median, min, max, count and the ratio to the floor host's median."""
    hosts = [h["key"] for h in results["hosts"]]
    out: dict = {}
    for metric, (_, _, read, _) in METRICS.items():
        per_host = {host: summarise(read(r) for r in results["launches"]
                                    if r["host"] == host and "error" not in r) for host in hosts}
        out[metric] = {
            host: None if s is None else {
                "median": s.median, "min": s.low, "max": s.high, "count": s.count,
                "ratio_to_floor": ratio(s, per_host.get(FLOOR)),
            } for host, s in per_host.items()}
    return out


def _summary_of(entry: Optional[dict]) -> Optional[Summary]:
    if entry is None:
        return None
    return Summary(entry["median"], entry["min"], entry["max"], entry["count"])


def targets(results: dict) -> list[dict]:
    """Each target with vorn's ratio and whether it is met (None when a figure is missing)."""
    rows = []
    for metric, reference, limit, text in TARGETS:
        figures = results["summary"].get(metric, {})
        value = ratio(_summary_of(figures.get(VORN)), _summary_of(figures.get(reference)))
        rows.append({"target": text, "ratio": value, "limit": limit,
                     "met": None if value is None else value <= limit})
    serving = results.get("serving", {})
    # CPU time: on a loaded machine the wall time also counts the moments the benchmark was not
    # running at all, which says nothing about the handler.
    page = serving.get("page", {}).get("cpu_us")
    rows.append({"target": f"page served in < {SERVE_LIMIT_US:g} µs (CPU time)", "value_us": page,
                 "met": None if page is None else page < SERVE_LIMIT_US})
    size = results.get("size", {})
    stripped = size.get("stripped_bytes")
    inside = size.get("page_table_inside") and size.get("icon_inside")
    rows.append({"target": "stripped executable < 1 MB with the icon pixels and the font inside",
                 "value_bytes": stripped,
                 "met": None if stripped is None else bool(stripped < SIZE_LIMIT_BYTES and inside)})
    return rows


def launch_line(record: dict) -> str:
    """One line of progress output for a launch."""
    if "error" in record:
        return f"FAILED {record['error']}"
    parts = []
    for metric, (_, unit, read, decimals) in METRICS.items():
        value = read(record)
        parts.append(f"{metric}={value:.{decimals}f}{unit}" if value is not None else f"{metric}=-")
    return " ".join(parts) + f" load={record['loadavg_1min']:.2f}"


def _number(value: Optional[float], decimals: int) -> str:
    return "–" if value is None else f"{value:,.{decimals}f}"


def _verdict(met: Optional[bool]) -> str:
    return {True: "met", False: "**missed**", None: "not measured"}[met]


def markdown(results: dict) -> str:
    hosts = results["hosts"]
    lines = ["# vorn benchmark results", ""]
    lines += [f"Command: `{results['command']}` · date {results['date']} · commit "
              f"`{results.get('git_commit', '')[:12]}` · {results['settings']['rounds']} rounds, "
              f"hosts alternating, each round starting one host further down the order below, "
              f"{results['settings']['taps_per_launch']} taps per launch · run took "
              f"{results.get('duration_s', 0) // 60} min {results.get('duration_s', 0) % 60} s.", ""]
    m = results["machine"]
    loads = [r["loadavg_1min"] for r in results["launches"]]
    lines += [f"Machine: {m['cpu']}, {m['cores']} cores, {m['memory']}, {m['os']}, kernel {m['kernel']}; "
              f"WebKitGTK {m['webkitgtk']}, Chromium {m['chromium']}.", ""]
    if loads:
        lines += [f"Load (1-minute load average at each launch): median {statistics.median(loads):.2f}, "
                  f"min {min(loads):.2f}, max {max(loads):.2f}; before the run "
                  f"{results['loadavg_before'][0]:.2f}, after {results['loadavg_after'][0]:.2f}.", ""]
    lines += ["Raw figures of every launch: [results.json](results.json). How each figure is taken: "
              "[README.md](README.md).", ""]

    lines += ["## Targets for vorn", "", "| target | vorn | verdict |", "|---|---|---|"]
    for row in targets(results):
        if "ratio" in row:
            shown = "–" if row["ratio"] is None else f"{row['ratio']:.2f} ×"
        elif "value_us" in row:
            shown = "–" if row["value_us"] is None else f"{row['value_us']:.1f} µs"
        else:
            shown = "–" if row["value_bytes"] is None else f"{row['value_bytes']:,} bytes"
        lines.append(f"| {row['target']} | {shown} | {_verdict(row['met'])} |")
    lines.append("")

    for metric, (title, unit, _, decimals) in METRICS.items():
        lines += [f"## {title}", "", f"| host | median ({unit}) | min–max | × floor host | launches |",
                  "|---|---:|---:|---:|---:|"]
        for host in hosts:
            entry = results["summary"][metric].get(host["key"])
            if entry is None:
                lines.append(f"| {host['label']} | – | – | – | 0 |")
                continue
            r = entry["ratio_to_floor"]
            lines.append(f"| {host['label']} | {_number(entry['median'], decimals)} | "
                         f"{_number(entry['min'], decimals)}–{_number(entry['max'], decimals)} | "
                         f"{'–' if r is None else f'{r:.2f}'} | {entry['count']} |")
        lines.append("")

    serving = results.get("serving", {})
    lines += ["## Serving: the request handler (Google Benchmark, median of 5 repetitions)", ""]
    if "error" in serving:
        lines += [f"Failed: {serving['error']}", ""]
    else:
        lines += ["| request | wall time (µs) | CPU time (µs) |", "|---|---:|---:|"]
        for name, figures in serving.items():
            lines.append(f"| {name} | {figures['real_us']:.1f} | {figures['cpu_us']:.1f} |")
        lines.append("")
    size = results.get("size", {})
    if size:
        lines += ["## Size", "", f"Stripped `vorn`: {size['stripped_bytes']:,} bytes "
                  f"(unstripped {size['unstripped_bytes']:,}); embedded page table inside: "
                  f"{'yes' if size['page_table_inside'] else 'no'}, icon pixels inside: "
                  f"{'yes' if size['icon_inside'] else 'no'}.", ""]

    notes = [h for h in hosts if h.get("note")]
    failed = [r for r in results["launches"] if "error" in r]
    if notes or failed:
        lines += ["## Notes", ""]
        lines += [f"- {h['label']}: {h['note']}." for h in notes]
        lines += [f"- round {r['round']}, {r['host']}: the launch failed and is left out: {r['error']}"
                  for r in failed]
        lines.append("")
    return "\n".join(lines)
