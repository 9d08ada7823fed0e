#!/usr/bin/env python3
"""Benchmark: the capture of VESA screens against its floor, and the cost
of the INT 10h hook, in DOSBox at fixed cycles.

For each screen (640x480 and 800x600 in 256 colours, 640x480 at 16 bits,
each the listed mode of that geometry, TESTDRV `vesa` drawing its picture)
at RUNS different start phases, in turn

- `VSNAP.EXE /P` (its own line buffer from DOS), from the creation of its
  file to the close, beside the floor with /P's own writes;
- with VSNAP installed in expanded memory, the installed copy's capture
  raised by INT 05h (`TESTDRV benchint5`) beside the floor with the copy's
  own writes.

The floor (`TESTDRV vesacapfloor`) writes the header VSNAP writes for the
mode and copies each row's bytes out of the window unconverted: the rows
of a bank after one 4F05h selection, a string move of double words each,
a row that crosses a bank split there.  The rows a write of each program
are learnt from its largest write in a first run, so the floor follows
the line buffer whatever its size.  Each floor's file is checked against
the program's: the same size and, since neither converts these screens'
pixels, the same rows; and its writes against the program's: as many, the
largest as large.

The hook: `TESTDRV int10cost` times 20,000 calls of INT 10h AH = 0Fh and of
4F05h, eight times each, without VSNAP and with it installed; the
difference of the medians a call, in microseconds and cycles.

usage: tools/bench_capture_vesa.py [--runs N] [--cycles N]     (build first)
"""
import argparse
import os
import statistics
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
from tools.bench_capture import TIMER_HZ, phases, run_box, summary, timed  # noqa: E402

# (name, TESTDRV set-up)
SCREENS = (
    ("640x480 256 colours", ["TESTDRV vesa 640 480 8"]),
    ("800x600 256 colours", ["TESTDRV vesa 800 600 8"]),
    ("640x480 16 bits", ["TESTDRV vesa 640 480 16"]),
)
HOOK_CALLS = 20000


def rows_differ(capture, floor):
    """Why the floor's file (bytes) is not the capture's: other sizes, or
    other rows (from the capture's bfOffBits on); None when they agree.
    For screens whose pixels the capture does not convert (8, 15, 16 and
    24 bits)."""
    if len(capture) != len(floor):
        return "capture and floor wrote %d and %d bytes" % (len(capture), len(floor))
    start = struct.unpack_from("<I", capture, 10)[0]
    if capture[start:] != floor[start:]:
        at = next(i for i in range(start, len(capture)) if capture[i] != floor[i])
        return "the floor's rows differ from the capture's at byte %d" % at
    return None


def check_floor(box, program, floor, what, console_writes):
    """The floor made the program's file and writes (SystemExit if not).
    The count goes on after the file's close: /P's message is one write
    more (console_writes)."""
    why = rows_differ(open(box.path("VSNAP00.BMP"), "rb").read(), open(box.path("BASE.BMP"), "rb").read())
    if why is None and (program["calls"], program["largest"]) != (floor["calls"] + console_writes, floor["largest"]):
        why = "%s made %d writes, the largest %d bytes; its floor %d, %d" % (
            what, program["calls"], program["largest"], floor["calls"], floor["largest"])
    if why:
        raise SystemExit("%s: %s" % (what, why))


def learn_largest(setup, cycles, install, command):
    """The largest write of one capture by `command`."""
    box, result = run_box(cycles, (["VSNAP"] if install else []) + list(setup) + [command])
    try:
        if any(result.codes):
            raise SystemExit("set-up failed: %s" % result.codes)
        if install and b"EMS" not in result.outputs[0]:
            print("warning: the copy's placement, as VSNAP printed it:", result.outputs[0].decode("cp932", "replace"))
        return timed(result.outputs[-1:], result.codes[-1:], command)[0][3]
    finally:
        box.cleanup()


def measure_pair(setup, runs, cycles, install, command, what):
    """The program (command with %d for the phase) and its floor, RUNS
    times each at spread phases: their summaries."""
    largest = learn_largest(setup, cycles, install, command % 0)
    commands = (["VSNAP"] if install else []) + list(setup)
    n = len(commands)
    for p in phases(runs):
        commands += [command % p, "TESTDRV vesacapfloor %d %d" % (p, largest)]
    box, result = run_box(cycles, commands)
    try:
        if any(result.codes[:n]):
            raise SystemExit("set-up failed: %s" % result.codes[:n])
        program = summary(timed(result.outputs[n::2], result.codes[n::2], what))
        floor = summary(timed(result.outputs[n + 1::2], result.codes[n + 1::2], "vesacapfloor"))
        check_floor(box, program, floor, what, 0 if install else 1)
        size = os.path.getsize(box.path("VSNAP00.BMP"))
    finally:
        box.cleanup()
    return size, program, floor


def hook_cost(cycles):
    """Median timer clocks of HOOK_CALLS calls of each function, without
    and with VSNAP installed: {function: (without, with)}."""
    figures = {}
    for install in (False, True):
        box, result = run_box(cycles, (["VSNAP"] if install else []) +
                              ["TESTDRV vesa 640 480 8", "TESTDRV int10cost %d" % HOOK_CALLS])
        try:
            if any(result.codes):
                raise SystemExit("int10cost failed: %s" % result.codes)
            for line in result.outputs[-1].decode().splitlines():
                words = line.split()
                figures.setdefault(words[0], []).append(statistics.median(int(w) for w in words[1:]))
        finally:
            box.cleanup()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=8, help="start phases (runs of each program)")
    parser.add_argument("--cycles", type=int, default=20000)
    parser.add_argument("--hook-only", action="store_true", help="only the INT 10h hook's cost")
    args = parser.parse_args()
    print("DOSBox cycles=fixed %d, %d runs each at spread start phases; ms: median (min-max), "
          "[time inside DOS writes, number of writes, rows a write]" % (args.cycles, args.runs))

    def show(label, s, stride):
        return "%-34s %7.1f (%6.1f-%6.1f)  [%6.1f, %4d, %3d]" % (
            label, s["median"], s["min"], s["max"], s["io"], s["calls"], s["largest"] // stride)

    for name, setup in SCREENS if not args.hook_only else ():
        p_size, program, p_floor = measure_pair(setup, args.runs, args.cycles, False,
                                                "TESTDRV bench c %d VSNAP.EXE /P", "VSNAP /P")
        e_size, resident, e_floor = measure_pair(setup, args.runs, args.cycles, True,
                                                 "TESTDRV benchint5 %d", "the copy in EMS")
        width, bits = (int(v) for v in setup[0].split()[2:5:2])
        stride = (width * ((bits + 7) // 8) + 3) // 4 * 4
        print("%s, %d bytes" % (name, p_size))
        print("  " + show("VSNAP /P (its own buffer from DOS)", program, stride))
        print("  " + show("floor, the same writes", p_floor, stride))
        print("  ratio %.2f" % (program["median"] / p_floor["median"]))
        print("  " + show("installed in EMS, INT 05h", resident, stride))
        print("  " + show("floor, the same writes", e_floor, stride))
        print("  ratio %.2f" % (resident["median"] / e_floor["median"]))
        if e_size != p_size:
            raise SystemExit("the copy's file has %d bytes, /P's %d" % (e_size, p_size))

    print("INT 10h hook, %d calls, median clocks without / with VSNAP installed:" % HOOK_CALLS)
    for function, (without, with_copy) in hook_cost(args.cycles).items():
        us = (with_copy - without) * 1e6 / TIMER_HZ / HOOK_CALLS
        print("  AX=%4s: %d / %d: %.3f us, %.1f cycles a call" % (function, without, with_copy, us,
                                                                  us * args.cycles / 1000))


if __name__ == "__main__":
    main()
