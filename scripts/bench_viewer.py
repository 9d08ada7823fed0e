#!/usr/bin/env python3
"""Benchmark: how long VUEX takes to show a 640x480 4-bit and an 800x600
1-bit image in DOSBox at fixed cycles, beside a baseline (TESTDRV rawdraw)
that sets the same mode, reads the same rows through the same file stream
and copies the same bytes to video memory without converting them.

Time is the BIOS tick count (18.2 Hz) of the emulated PC around RUNS runs
of each program; a key is put into the BIOS buffer before each run, so the
wait for a key ends as soon as the image is drawn.

    scripts/bench_viewer.py [--runs N] [--cycles N]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tools.dospc import PC  # noqa: E402
from tools.dospc.bmp import make_bmp  # noqa: E402


def pattern(x, y):
    return (x * 3 + y * 5 + (x >> 4)) & 15


def stripes(x, y):
    return ((x + y) // 3) & 1


IMAGES = [("I640.BMP", 640, 480, 4, pattern), ("M800.BMP", 800, 600, 1, stripes)]
TICK_MS = 1000 / 18.2065


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--cycles", type=int, default=5000)
    args = parser.parse_args()
    box = PC("dosbox", cycles="fixed %d" % args.cycles, timeout=600)
    try:
        box.add_program("VUEX.EXE")
        box.add_program("TESTDRV.EXE")
        commands = []
        marks = []
        for name, w, h, bits, f in IMAGES:
            box.add_file(name, make_bmp(w, h, bits, f))
            for program in ("VUEX %s" % name, "TESTDRV rawdraw %s" % name):
                marks.append(len(commands))
                commands.append("TESTDRV clock")
                for _ in range(args.runs):
                    commands += ["TESTDRV key 0x1C0D", program]
                marks.append(len(commands))
                commands.append("TESTDRV clock")
        result = box.run(commands)
        bad = [c for i, c in zip(range(len(commands)), result.codes) if c != 0]
        if bad:
            sys.exit("a run failed: exit codes %s" % bad)
        ticks = [int(result.outputs[m].split()[0]) for m in marks]
        print("cycles fixed %d, %d runs each; milliseconds of emulated time per run" % (args.cycles, args.runs))
        print("%-10s %10s %10s %7s" % ("image", "VUEX", "baseline", "ratio"))
        for i, (name, *_rest) in enumerate(IMAGES):
            vuex = (ticks[4 * i + 1] - ticks[4 * i]) * TICK_MS / args.runs
            base = (ticks[4 * i + 3] - ticks[4 * i + 2]) * TICK_MS / args.runs
            print("%-10s %10.1f %10.1f %7.2f" % (name, vuex, base, vuex / base if base else float("inf")))
    finally:
        box.cleanup()


if __name__ == "__main__":
    main()
