#!/usr/bin/env python3
"""Benchmark: the capture against its floor, in DOSBox at fixed cycles.

For each screen (640x480 in mode 12h, 800x600 in mode 6Ah, 320x200 in
mode 13h, 320x240 unchained: Mode X) TESTDRV draws its test pattern, then,
at RUNS different start phases (spread over the timer tick and over
DOSBox's 1 ms time slice), times in turn

- `VSNAP.EXE /P` (its own line buffer from DOS, 32 KiB), from the creation of its file
  to the close: the capture without its tones;
- the floor with one write a row (`TESTDRV capfloor`): the same header,
  each screen row read with one Read Map Select per plane and string
  moves, no packing or conversion;
- the floor with /P's own writes (as many rows a write as /P's 32 KiB
  buffer holds beside its tables; learnt from a first run), and the floor
  with 32 rows a write, the batched floor /P is weighed against;

and, with VSNAP installed in expanded memory, the installed copy's capture
raised by INT 05h (`TESTDRV benchint5`) beside the batched floor, which
makes the copy's own writes (as many rows a write as its line buffer holds
beside its tables and staging; learnt from a first run), and beside the
floor that fills the whole line buffer with rows.  Times come from the timer's
channel 0 read with the read-back command (right in modes 2 and 3;
tools/bench_clock.py checks them against busy loops).  Prints medians, the
spread, the time inside DOS writes, and the ratio program / floor.

usage: tools/bench_capture.py [--runs N] [--cycles N]     (build first)
"""
import argparse
import os
import re
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
from tools.dospc import BUILD, PC  # noqa: E402

TIMER_HZ = 1193182
BATCHED_ROWS = 32
# (name, TESTDRV set-up, bytes of a stored row)
SCREENS = (
    ("640x480", ["TESTDRV mode 0x12", "TESTDRV pattern"], 320),
    ("800x600", ["TESTDRV mode 0x6A", "TESTDRV pattern"], 400),
    ("320x200 mode 13h", ["TESTDRV mode 0x13", "TESTDRV pattern256"], 320),
    ("320x240 Mode X", ["TESTDRV mode 0x13", "TESTDRV modex"], 320),
)


def ems_line_buffer():
    """line_buffer_size of a copy in expanded memory, as install_sizes.h
    works it out: from the image's end to the private stack's bottom."""
    sizes = open(os.path.join(ROOT, "capture", "install_sizes.h")).read()
    top = int(re.search(r"ems_stack_top = (0x[0-9A-Fa-f]+|\d+)", sizes).group(1), 0)
    stack = int(re.search(r"private_stack_bytes = (\d+)", sizes).group(1))
    report = open(os.path.join(BUILD, "dos", "VSNAP.report")).read()
    image = int(re.search(r"resident image\s+(\d+) bytes", report).group(1))
    return top - stack - image


def phases(runs):
    # Spread over the 65536 clocks of a tick and, by the odd step, over the
    # 1193 clocks of a millisecond slice.
    return [(i * 65536 // runs + i * 1193 // runs) % 65536 for i in range(runs)]


def timed(outputs, codes, what):
    out = []
    for text, code in zip(outputs, codes):
        if code != 0:
            raise SystemExit("%s failed with exit code %d" % (what, code))
        window, io, calls, largest = (int(v) for v in text.split()[-4:])
        out.append((window, io, calls, largest))
    return out


def summary(samples):
    windows = [s[0] for s in samples]
    return {
        "median": statistics.median(windows) * 1000 / TIMER_HZ,
        "min": min(windows) * 1000 / TIMER_HZ,
        "max": max(windows) * 1000 / TIMER_HZ,
        "io": statistics.median(s[1] for s in samples) * 1000 / TIMER_HZ,
        "calls": samples[0][2],
        "largest": samples[0][3],
    }


def run_box(cycles, commands, ems=True):
    box = PC("dosbox", cycles="fixed %d" % cycles, ems=ems, timeout=900)
    box.add_program("VSNAP.EXE")
    box.add_program("TESTDRV.EXE")
    return box, box.run(commands)


def measure(setup, row, runs, cycles, ems_buffer):
    ph = phases(runs)
    # /P's write size first, so that its floor makes the same writes.
    box, result = run_box(cycles, list(setup) + ["TESTDRV bench c 0 VSNAP.EXE /P"])
    try:
        if any(result.codes):
            raise SystemExit("set-up failed: %s" % result.codes)
        own = timed(result.outputs[-1:], result.codes[-1:], "VSNAP /P")[0][3]
    finally:
        box.cleanup()

    commands = list(setup)
    for p in ph:
        commands += ["TESTDRV bench c %d VSNAP.EXE /P" % p, "TESTDRV capfloor %d %d" % (p, row),
                     "TESTDRV capfloor %d %d" % (p, own), "TESTDRV capfloor %d %d" % (p, BATCHED_ROWS * row)]
    n = len(setup)
    box, result = run_box(cycles, commands)
    try:
        if any(result.codes[:n]):
            raise SystemExit("screen set-up failed: %s" % result.codes[:n])
        program = timed(result.outputs[n::4], result.codes[n::4], "VSNAP /P")
        floor = timed(result.outputs[n + 1::4], result.codes[n + 1::4], "capfloor")
        same_p = timed(result.outputs[n + 2::4], result.codes[n + 2::4], "capfloor, /P's writes")
        batched = timed(result.outputs[n + 3::4], result.codes[n + 3::4], "capfloor, 32 rows a write")
        size = os.path.getsize(box.path("VSNAP00.BMP")), os.path.getsize(box.path("BASE.BMP"))
        if size[0] != size[1]:
            raise SystemExit("capture and floor wrote %d and %d bytes" % size)
    finally:
        box.cleanup()

    # The installed copy's write size first, so that its floor makes the
    # same writes.
    box, result = run_box(cycles, ["VSNAP"] + list(setup) + ["TESTDRV benchint5 0"])
    try:
        if any(result.codes):
            raise SystemExit("set-up failed: %s" % result.codes)
        if b"EMS" not in result.outputs[0]:
            print("warning: the copy's placement, as VSNAP printed it:", result.outputs[0].decode("cp932", "replace"))
        largest = timed(result.outputs[-1:], result.codes[-1:], "benchint5")[0][3]
    finally:
        box.cleanup()

    commands = ["VSNAP"] + list(setup)
    for p in ph:
        commands += ["TESTDRV benchint5 %d" % p, "TESTDRV capfloor %d %d" % (p, largest),
                     "TESTDRV capfloor %d %d" % (p, ems_buffer)]
    n += 1
    box, result = run_box(cycles, commands)
    try:
        if any(result.codes[:n]):
            raise SystemExit("set-up failed: %s" % result.codes[:n])
        resident = timed(result.outputs[n::3], result.codes[n::3], "benchint5")
        same = timed(result.outputs[n + 1::3], result.codes[n + 1::3], "capfloor, the copy's writes")
        whole = timed(result.outputs[n + 2::3], result.codes[n + 2::3], "capfloor, the whole buffer")
    finally:
        box.cleanup()
    return (size[0], summary(program), summary(floor), summary(same_p), summary(batched), summary(resident),
            summary(same), summary(whole))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=8, help="start phases (runs of each program)")
    parser.add_argument("--cycles", type=int, default=20000)
    args = parser.parse_args()
    ems_buffer = ems_line_buffer()
    print("DOSBox cycles=fixed %d, %d runs each at spread start phases; ms: median (min-max), "
          "[time inside DOS writes, number of writes]" % (args.cycles, args.runs))
    print("expanded-memory copy's line buffer: %d bytes" % ems_buffer)
    for name, setup, row in SCREENS:
        size, program, floor, same_p, batched, resident, same, whole = measure(setup, row, args.runs, args.cycles,
                                                                              ems_buffer)

        def show(label, s):
            return "%-34s %7.1f (%6.1f-%6.1f)  [%6.1f, %4d]" % (label, s["median"], s["min"], s["max"], s["io"], s["calls"])

        print("%s, %d bytes" % (name, size))
        print("  " + show("VSNAP /P (its own buffer from DOS)", program))
        print("  " + show("floor, 1 row a write", floor))
        print("  ratio %.2f" % (program["median"] / floor["median"]))
        print("  " + show("floor, %d rows a write (/P's)" % (same_p["largest"] // row), same_p))
        print("  ratio %.2f" % (program["median"] / same_p["median"]))
        print("  " + show("floor, %d rows a write" % BATCHED_ROWS, batched))
        print("  ratio %.2f" % (program["median"] / batched["median"]))
        print("  " + show("installed in EMS, INT 05h", resident))
        print("  " + show("floor, %d rows a write (the same)" % (same["largest"] // row), same))
        print("  ratio %.2f" % (resident["median"] / same["median"]))
        print("  " + show("floor, %d rows a write (all buffer)" % (ems_buffer // row), whole))
        print("  ratio %.2f" % (resident["median"] / whole["median"]))


if __name__ == "__main__":
    main()
