#!/usr/bin/env python3
"""Benchmark: VUEX drawing a 640x480 4-bit and an 800x600 1-bit image in
DOSBox at fixed cycles, against its floor.

At RUNS start phases (spread over the timer tick and DOSBox's 1 ms time
slice) it times, from the return of the mode set to the first key poll:

- VUEX;
- the floor (`TESTDRV viewfloor`): the same file read in blocks of up to
  24,000 bytes, the palette loaded the same way, no conversion, each
  block's bytes copied to video memory with one Map Mask write and one
  string move of double words per plane;
- `TESTDRV rawdraw`, the earlier baseline: each row read through the file
  stream and copied unconverted with `rep movsb`.

Time stamps come from the timer's channel 0 (tools/bench_clock.py checks
them); the time spent inside DOS reads is reported apart.  It also times
whole runs of VUEX and rawdraw with the BIOS tick count around RUNS runs
each (program load, both mode sets and the drawing), the measure of the
earlier figures.  A key is put into the BIOS buffer before each run, so
the wait for a key ends as soon as the image is drawn.

    scripts/bench_viewer.py [--runs N] [--cycles N]
"""
import argparse
import os
import statistics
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
TIMER_HZ = 1193182
KEY = "TESTDRV key 0x1C0D"


def phases(runs):
    return [(i * 65536 // runs + i * 1193 // runs) % 65536 for i in range(runs)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=8)
    parser.add_argument("--cycles", type=int, default=5000)
    args = parser.parse_args()
    box = PC("dosbox", cycles="fixed %d" % args.cycles, timeout=900)
    try:
        box.add_program("VUEX.EXE")
        box.add_program("TESTDRV.EXE")
        commands = []
        timed = {}      # (image, program) -> indexes of timed commands
        marks = {}      # (image, program) -> clock command indexes around whole runs
        programs = {
            "VUEX": "bench v %d VUEX.EXE %s",
            "floor": "viewfloor %d %s",
            "rawdraw": "bench v %d TESTDRV.EXE rawdraw %s",
        }
        for name, w, h, bits, f in IMAGES:
            box.add_file(name, make_bmp(w, h, bits, f))
            for p in phases(args.runs):
                for label, form in programs.items():
                    commands.append(KEY)
                    timed.setdefault((name, label), []).append(len(commands))
                    commands.append("TESTDRV " + form % (p, name))
            for label, program in (("VUEX", "VUEX %s" % name), ("rawdraw", "TESTDRV rawdraw %s" % name)):
                start = len(commands)
                commands.append("TESTDRV clock")
                for _ in range(args.runs):
                    commands += [KEY, program]
                marks[(name, label)] = (start, len(commands))
                commands.append("TESTDRV clock")
        result = box.run(commands)
        bad = [(commands[i], c) for i, c in enumerate(result.codes) if c != 0]
        if bad:
            sys.exit("a run failed: %s" % bad)
        print("cycles fixed %d, %d runs each at spread start phases; ms of emulated time" % (args.cycles, args.runs))
        print("drawing (mode set returned to first key poll): median (min-max) [median time inside DOS reads, reads]")
        for name, *_rest in IMAGES:
            figures = {}
            for label in programs:
                samples = [[int(v) for v in result.outputs[i].split()[-4:]] for i in timed[(name, label)]]
                ms = [s[0] * 1000 / TIMER_HZ for s in samples]
                io = statistics.median(s[1] for s in samples) * 1000 / TIMER_HZ
                figures[label] = statistics.median(ms)
                print("  %-9s %-8s %7.1f (%6.1f-%6.1f)  [%6.1f, %4d]" % (
                    name, label, figures[label], min(ms), max(ms), io, samples[0][2]))
            print("  %-9s VUEX / floor %.2f, VUEX / rawdraw %.2f" % (
                name, figures["VUEX"] / figures["floor"], figures["VUEX"] / figures["rawdraw"]))
            for label in ("VUEX", "rawdraw"):
                a, b = marks[(name, label)]
                ticks = int(result.outputs[b].split()[0]) - int(result.outputs[a].split()[0])
                print("  %-9s %-8s whole run %7.1f (BIOS ticks over %d runs)" % (
                    name, label, ticks * TICK_MS / args.runs, args.runs))
    finally:
        box.cleanup()


if __name__ == "__main__":
    main()
