#!/usr/bin/env python3
"""Checks the benchmarks' time stamps against busy loops, in DOSBox.

`TESTDRV clockcheck CYCLES` runs busy loops meant to take 10, 50, 100 and
250 ms at CYCLES cycles a millisecond (two instructions an iteration), with
timer channel 0 first in the mode DOSBox gives it (3) and then in mode 2.
Each loop is timed with the time stamps at five start phases, and about
2 s of repetitions with the BIOS tick count alone, which knows nothing of
the timer's count.  The check passes when every stamped time lies within
the tick count's resolution (one tick over the repetitions) of the ticks'
average, and the five phases agree within 0.1 ms.

usage: tools/bench_clock.py [--cycles N]     (build first)
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tools.dospc import PC  # noqa: E402

TIMER_HZ = 1193182
LINE = re.compile(r"mode (\d) ms (\d+) stamped (\d+) (\d+) ticks (\d+) repeats (\d+)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cycles", type=int, default=20000)
    args = parser.parse_args()
    box = PC("dosbox", cycles="fixed %d" % args.cycles, timeout=600)
    try:
        box.add_program("TESTDRV.EXE")
        result = box.run(["TESTDRV clockcheck %d" % args.cycles])
        if result.codes[0] != 0:
            sys.exit("clockcheck failed with exit code %d" % result.codes[0])
        text = result.outputs[0].decode()
    finally:
        box.cleanup()
    ok = True
    print("cycles fixed %d; the loop's nominal length, then ms stamped (5 phases, min-max) and the BIOS ticks' average +- resolution" % args.cycles)
    for m in LINE.finditer(text):
        mode, ms, low, high, ticks, repeats = (int(v) for v in m.groups())
        average = ticks * 65536 / repeats * 1000 / TIMER_HZ
        resolution = 65536 / repeats * 1000 / TIMER_HZ
        low_ms, high_ms = low * 1000 / TIMER_HZ, high * 1000 / TIMER_HZ
        good = abs(low_ms - average) <= resolution and abs(high_ms - average) <= resolution and high_ms - low_ms <= 0.1
        ok &= good
        print("mode %d  %4d ms  stamped %8.3f-%8.3f  ticks %8.2f +- %5.2f  %s" % (
            mode, ms, low_ms, high_ms, average, resolution, "ok" if good else "WRONG"))
    if not ok:
        sys.exit("the time stamps disagree with the tick count")


if __name__ == "__main__":
    main()
