#!/usr/bin/env python3
"""Benchmark: VUEX drawing a 640x480 4-bit and an 800x600 1-bit image on
the 16-colour screens, and a 640x480 8-bit and a 640x480 24-bit image on
VESA screens, in DOSBox at fixed cycles, against their floors.

At RUNS start phases (spread over the timer tick and DOSBox's 1 ms time
slice) it times, from the return of the mode set to the first key poll:

- VUEX;
- the floor of the 16-colour screens (`TESTDRV viewfloor`): the same file
  read in blocks of up to 24,000 bytes, the palette loaded the same way,
  no conversion, each block's bytes copied to video memory with one Map
  Mask write and one string move of double words per plane;
- `TESTDRV rawdraw`, the earlier baseline there: each row read through the
  file stream and copied unconverted with `rep movsb`;
- the floor of the VESA screens (`TESTDRV vesafloor`): the mode VUEX
  takes, the file read in VUEX's blocks, the 8-bit table put into the DAC
  as VUEX does, each stored row copied unconverted to its screen row with
  one string move of double words per piece, through the same window and
  banks, selected the same way; for the 24-bit image also "floor-scr",
  the same with as many bytes a row as VUEX's converted row has;
- on a second DOSBox, without a VESA BIOS (machine=vgaonly), VUEX alone
  with the 24-bit image (D640.BMP), dithered to the colour cube in mode
  13h: its top-left 320x200 pixels.

Time stamps come from the timer's channel 0 (tools/bench_clock.py checks
them); the time spent inside DOS reads is reported apart.  It also times
whole runs of VUEX and rawdraw with the BIOS tick count around RUNS runs
each (program load, both mode sets and the drawing), the measure of the
earlier figures.  A key is put into the BIOS buffer before each run, so
the wait for a key ends as soon as the image is drawn.

    scripts/bench_viewer.py [--runs N] [--cycles N] [--images NAME,...]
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


def indices(x, y):
    return (x * 3 + y * 5 + (x >> 4)) & 255


def colours(x, y):
    return (x * 2 + y) & 255 | ((y * 3 - x) & 255) << 8 | ((x ^ y) & 255) << 16


GREYS = [(i, (i * 7) & 255, 255 - i, 0) for i in range(256)]
PLANAR = {"VUEX": "bench v %d VUEX.EXE %s", "floor": "viewfloor %d %s", "rawdraw": "bench v %d TESTDRV.EXE rawdraw %s"}
VESA = {"VUEX": "bench v %d VUEX.EXE %s", "floor": "vesafloor %d %s"}
VESA_WIDE = dict(VESA, **{"floor-scr": "vesafloor %d %s screen"})
ALONE = {"VUEX": "bench v %d VUEX.EXE %s"}
# name, width, height, bits, pixels, colour table, the timed programs, the
# DOSBox machine (vgaonly: no VESA BIOS, so that VUEX dithers the 24-bit
# picture to the colour cube in mode 13h, 320x200 of it shown; no floor)
IMAGES = [
    ("I640.BMP", 640, 480, 4, pattern, None, PLANAR, "svga_s3"),
    ("M800.BMP", 800, 600, 1, stripes, None, PLANAR, "svga_s3"),
    ("P640.BMP", 640, 480, 8, indices, GREYS, VESA, "svga_s3"),
    ("T640.BMP", 640, 480, 24, colours, None, VESA_WIDE, "svga_s3"),
    ("D640.BMP", 640, 480, 24, colours, None, ALONE, "vgaonly"),
]
TICK_MS = 1000 / 18.2065
TIMER_HZ = 1193182
KEY = "TESTDRV key 0x1C0D"


def phases(runs):
    return [(i * 65536 // runs + i * 1193 // runs) % 65536 for i in range(runs)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=8)
    parser.add_argument("--cycles", type=int, default=5000)
    parser.add_argument("--images", default="", help="comma-separated names (default: all)")
    args = parser.parse_args()
    images = [i for i in IMAGES if not args.images or i[0] in args.images.split(",")]
    print("cycles fixed %d, %d runs each at spread start phases; ms of emulated time" % (args.cycles, args.runs))
    print("drawing (mode set returned to first key poll): median (min-max) [median time inside DOS reads, reads]")
    for machine in sorted({i[7] for i in images}, reverse=True):
        run_images([i for i in images if i[7] == machine], machine, args)


def run_images(images, machine, args):
    box = PC("dosbox", cycles="fixed %d" % args.cycles, machine=machine, timeout=900)
    try:
        box.add_program("VUEX.EXE")
        box.add_program("TESTDRV.EXE")
        commands = []
        timed = {}      # (image, program) -> indexes of timed commands
        marks = {}      # (image, program) -> clock command indexes around whole runs
        for name, w, h, bits, f, table, programs, _machine in images:
            box.add_file(name, make_bmp(w, h, bits, f, table))
            for p in phases(args.runs):
                for label, form in programs.items():
                    commands.append(KEY)
                    timed.setdefault((name, label), []).append(len(commands))
                    commands.append("TESTDRV " + form % (p, name))
            whole = [("VUEX", "VUEX %s" % name)]
            if "rawdraw" in programs:
                whole.append(("rawdraw", "TESTDRV rawdraw %s" % name))
            for label, program in whole:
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
        for name, w, h, bits, _f, _table, programs, _machine in images:
            figures = {}
            for label in programs:
                words = [result.outputs[i].split() for i in timed[(name, label)]]
                samples = [[int(v) for v in out[-4:]] for out in words]
                ms = [s[0] * 1000 / TIMER_HZ for s in samples]
                io = statistics.median(s[1] for s in samples) * 1000 / TIMER_HZ
                figures[label] = statistics.median(ms)
                mode = ("  mode %sh, %s bits" % (words[0][1].decode(), words[0][2].decode())
                        if words[0][0] == b"mode" else "")
                print("  %-9s %-9s %7.1f (%6.1f-%6.1f)  [%6.1f, %4d]%s" % (
                    name, label, figures[label], min(ms), max(ms), io, samples[0][2], mode))
            print("  %-9s %dx%d %d-bit%s: %s" % (name, w, h, bits, "" if machine == "svga_s3" else ", " + machine,
                                                ", ".join("VUEX / %s %.2f" % (label, figures["VUEX"] / figures[label])
                                                          for label in programs if label != "VUEX") or "no floor"))
            for label in ("VUEX", "rawdraw"):
                if (name, label) not in marks:
                    continue
                a, b = marks[(name, label)]
                ticks = int(result.outputs[b].split()[0]) - int(result.outputs[a].split()[0])
                print("  %-9s %-8s whole run %7.1f (BIOS ticks over %d runs)" % (
                    name, label, ticks * TICK_MS / args.runs, args.runs))
    finally:
        box.cleanup()

if __name__ == "__main__":
    main()
