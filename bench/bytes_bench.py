#!/usr/bin/python3
"""Bytes through the command bridge: `plugin:image|rgba` of a large image, `plugin:image|new` with its
pixels and `greet` with 16 MiB of bytes beside its name, timed in the page and with the UI process's
peak memory, beside a plain memory copy of the same sizes on this machine in the same run.

    /usr/bin/python3 bench/bytes_bench.py --binary build/bench/shell/vorn [--size 2048] [--rounds 5]

The program runs on a private X display from the end-to-end harness with a fresh profile. The page
makes one image of size × size pixels from a Uint8Array, then asks for its pixels `rounds` times. Each
call is timed in the page, from just before `invoke` until its promise has settled with the bytes.
Before each call the UI process's peak resident size is reset (`5` written to
/proc/<pid>/clear_refs), so its VmHWM afterwards less its VmRSS before is what the call added at its
peak; one copy of the pixels is size × size × 4 bytes. Pixels larger than one call's byte item may
be (64 MiB, so 8192 × 8192) cannot go through `new`: that image is made with `from_bytes` of a PNG
of one colour instead, and its answers are checked against that colour.

An answer's bytes may reach the page as a view of memory it has not touched yet, so each `rgba` is
also timed once more with the page reading one byte of every 4 KiB page of the answer before the
clock stops (`rgba_read_ms`). The memory copies (`memcpy_*`) are timed in this process with ctypes:
one into memory already written (the copy alone), one into fresh memory (the copy and the kernel
handing out the pages, as a copy into a new array costs); medians of `rounds` copies each.
"""

from __future__ import annotations

import argparse
import base64
import ctypes
import json
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "shell" / "tests" / "e2e"))

from harness import App, Display, Profile, status_kib  # noqa: E402

MIB = 1024 * 1024
MAX_ITEM_BYTES = 64 * MIB
COLOUR = 0x336699FF  # RGBA; the page reads its pixels as little-endian 32-bit words


def png_of_one_colour(size: int) -> bytes:
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    pixbuf = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, size, size)
    pixbuf.fill(COLOUR)
    ok, data = pixbuf.save_to_bufferv("png", [], [])
    assert ok
    return bytes(data)


def reset_peak(pid: int) -> None:
    Path(f"/proc/{pid}/clear_refs").write_text("5")


GREET_BYTES = 16 * MIB


def timed_call(page, expression: str, read_pages: bool = False) -> dict:
    """Runs expression (a promise) in the page: {ms, length, tag} of its settled value, or of the
    error it was rejected with; with read_pages, the clock stops only after the page has read one
    byte of every 4 KiB page of the value."""
    read = "for (let i = 0; i < value.length; i += 4096) sum += value[i];" if read_pages else ""
    return page.evaluate(f"""(async () => {{
        const start = performance.now();
        let value;
        let sum = 0;
        try {{ value = await {expression}; {read} }} catch (error) {{ value = error; }}
        const ms = performance.now() - start;
        return {{ ms, length: value && value.length, tag: Object.prototype.toString.call(value), sum }};
    }})()""", await_promise=True, timeout=600)


def measure(page, pid: int, expression: str, read_pages: bool = False) -> dict:
    before = status_kib(pid, "VmRSS")
    reset_peak(pid)
    result = timed_call(page, expression, read_pages)
    result["peak_growth_mib"] = (status_kib(pid, "VmHWM") - before) / 1024
    return result


def memcpy_ms(size: int, rounds: int) -> dict:
    """Medians of `rounds` plain memory copies of `size` bytes: into memory already written, and into
    memory freshly taken from the system."""
    source = ctypes.create_string_buffer(b"\x5a" * 16, size)
    ctypes.memset(source, 0x5A, size)
    warm = ctypes.create_string_buffer(size)
    ctypes.memmove(warm, source, size)
    libc = ctypes.CDLL(None)
    libc.mmap.restype = ctypes.c_void_p
    libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
    libc.munmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    prot_read_write, map_private_anonymous = 0x1 | 0x2, 0x02 | 0x20
    into_written, into_fresh = [], []
    for _ in range(rounds):
        start = time.perf_counter()
        ctypes.memmove(warm, source, size)
        into_written.append((time.perf_counter() - start) * 1000)
        fresh = libc.mmap(None, size, prot_read_write, map_private_anonymous, -1, 0)
        start = time.perf_counter()
        ctypes.memmove(fresh, source, size)
        into_fresh.append((time.perf_counter() - start) * 1000)
        libc.munmap(fresh, size)
    return {"into_written_ms": round(statistics.median(into_written), 2),
            "into_fresh_ms": round(statistics.median(into_fresh), 2)}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", type=Path, default=ROOT / "build" / "test" / "vorn")
    parser.add_argument("--size", type=int, default=2048)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    size = args.size
    pixels_mib = size * size * 4 / MIB
    with Display() as display:
        profile = Profile()
        app = App(args.binary.resolve(), display, profile).start()
        try:
            page = app.inspector(timeout=60, page_filter=lambda url: url.startswith("hull://"))
            page.wait_for("document.readyState === 'complete' && typeof window.__HULL__ === 'object'", timeout=60)
            pid = app.pid
            if size * size * 4 <= MAX_ITEM_BYTES:
                page.evaluate(f"void (window.__pixels = new Uint8Array({size} * {size} * 4).map((_, i) => i & 255))",
                              timeout=60)
                made_with = "new"
                make = (f"__HULL__.core.invoke('plugin:image|new', {{rgba: window.__pixels, width: {size}, "
                        f"height: {size}}})")
                check = "got.length === __pixels.length && got.every((v, i) => v === __pixels[i])"
            else:
                # The inspector drops a connection that sends one long message, so the file goes in pieces.
                encoded = base64.b64encode(png_of_one_colour(size)).decode()
                page.evaluate("void (window.__encoded = [])")
                for start in range(0, len(encoded), 32768):
                    page.evaluate(f"void window.__encoded.push('{encoded[start:start + 32768]}')")
                page.evaluate("void (window.__png = Uint8Array.from(atob(window.__encoded.join('')), "
                              "(c) => c.charCodeAt(0)))", timeout=60)
                made_with = "from_bytes"
                make = "__HULL__.core.invoke('plugin:image|from_bytes', {bytes: window.__png})"
                words = ((COLOUR >> 24) & 0xFF) | ((COLOUR >> 8) & 0xFF00) | ((COLOUR << 8) & 0xFF0000) | (
                    (COLOUR & 0xFF) << 24)
                check = (f"got.length === {size * size * 4} && "
                         f"new Uint32Array(got.buffer, got.byteOffset, got.length / 4).every((v) => v === {words})")
            made = measure(page, pid, make + ".then((rid) => (window.__rid = rid, [rid]))")
            rgba = "__HULL__.core.invoke('plugin:image|rgba', {rid: window.__rid})"
            rounds = [measure(page, pid, rgba) for _ in range(args.rounds)]
            read_rounds = [measure(page, pid, rgba, read_pages=True) for _ in range(args.rounds)]
            page.evaluate(f"void (window.__greeting = new Uint8Array({GREET_BYTES}).fill(7))", timeout=60)
            greets = [measure(page, pid, "__HULL__.core.invoke('greet', {name: 'World', bytes: window.__greeting})")
                      for _ in range(args.rounds)]
            correct = page.evaluate(f"__HULL__.core.invoke('plugin:image|rgba', {{rid: window.__rid}})"
                                    f".then((got) => {check})", await_promise=True, timeout=600)
        finally:
            app.close()
            profile.remove()

    times = [r["ms"] for r in rounds]
    read_times = [r["ms"] for r in read_rounds]
    greet_times = [r["ms"] for r in greets]
    growth = [r["peak_growth_mib"] for r in rounds]
    summary = {
        "binary": str(args.binary),
        "image": f"{size} x {size}",
        "pixels_mib": pixels_mib,
        "made_with": made_with,
        "new_ms": round(made["ms"], 1),
        "new_peak_growth_mib": round(made["peak_growth_mib"], 1),
        "rgba_answer": rounds[0]["tag"],
        "rgba_bytes_correct": correct,
        "rgba_ms": [round(t, 1) for t in times],
        "rgba_ms_median": round(statistics.median(times), 1),
        "rgba_peak_growth_mib": [round(g, 1) for g in growth],
        "rgba_peak_growth_copies_max": round(max(growth) / pixels_mib, 2),
        "rgba_read_ms": [round(t, 1) for t in read_times],
        "rgba_read_ms_median": round(statistics.median(read_times), 1),
        "greet_16mib_answer": greets[0]["tag"],
        "greet_16mib_ms": [round(t, 1) for t in greet_times],
        "greet_16mib_ms_median": round(statistics.median(greet_times), 1),
        "greet_16mib_peak_growth_mib": [round(r["peak_growth_mib"], 1) for r in greets],
        "memcpy_pixels": memcpy_ms(size * size * 4, args.rounds),
        "memcpy_16mib": memcpy_ms(GREET_BYTES, args.rounds),
    }
    print(json.dumps(summary, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
