#!/usr/bin/env python3
"""Benchmark: VSNAP /P against the unavoidable work, in DOSBox at fixed cycles.

For each screen (640x480 in mode 12h, 800x600 in mode 6Ah) TESTDRV draws the
test pattern, then alternately times `VSNAP.EXE /P` from the creation of its
file to the close (the capture without its tones, see tools/dos/driver_bench.cpp)
and its baseline: the same plane selections and reads, the same bytes written.
Prints the medians in milliseconds and the ratio capture / baseline.

usage: tools/bench_capture.py [--runs N] [--cycles N]     (build first)
"""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tools.dospc import PC  # noqa: E402

TIMER_HZ = 1193182


def measure(mode, runs, cycles):
    box = PC("dosbox", cycles="fixed %d" % cycles, timeout=600)
    try:
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        commands = ["TESTDRV mode 0x%X" % mode, "TESTDRV pattern"]
        for _ in range(runs):
            commands += ["TESTDRV bench VSNAP.EXE /P", "TESTDRV baseline"]
        result = box.run(commands)
        if any(result.codes):
            raise SystemExit("a run failed: exit codes %s" % result.codes)
        capture = [int(out.split()[-1]) for out in result.outputs[2::2]]
        baseline = [int(out.split()[-1]) for out in result.outputs[3::2]]
        size = os.path.getsize(box.path("VSNAP00.BMP")), os.path.getsize(box.path("BASE.BMP"))
        if size[0] != size[1]:
            raise SystemExit("capture and baseline wrote %d and %d bytes" % size)
        return statistics.median(capture), statistics.median(baseline), size[0]
    finally:
        box.cleanup()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cycles", type=int, default=20000)
    args = parser.parse_args()
    print("DOSBox cycles=fixed %d, median of %d runs" % (args.cycles, args.runs))
    for mode, name in ((0x12, "640x480"), (0x6A, "800x600")):
        capture, baseline, size = measure(mode, args.runs, args.cycles)
        print("%-8s %7d bytes  capture %8.1f ms  baseline %8.1f ms  ratio %.3f" % (
            name, size, capture * 1000 / TIMER_HZ, baseline * 1000 / TIMER_HZ, capture / baseline))


if __name__ == "__main__":
    main()
