#!/usr/bin/env python3
"""Boots a FreeDOS PC many times, JOBS at once, each boot a run of its own
process's, and counts what happened: failed runs, boots that had to be
booted again, SeaBIOS disk timeouts, and the time a run took.  Each run
draws TESTDRV's pattern in mode 12h and writes it with VSNAP /P, so it
reads and writes the work disk.

With --fresh the disk templates are removed first, so that the first
runs of all processes make them at once.

usage: boot_trial.py [--backend qemu|bochs] [--boots N] [--jobs J] [--fresh]
"""
import argparse
import contextlib
import io
import multiprocessing
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tools.dospc import BUILD, PC  # noqa: E402

COMMANDS = ["TESTDRV mode 0x12", "TESTDRV pattern", "VSNAP /P", "TESTDRV mode 3"]
CAPTURE_BYTES = 118 + 640 * 480 // 2


def one_boot(arguments):
    backend, number = arguments
    notes = io.StringIO()
    started = time.monotonic()
    failure = None
    pc = None
    with contextlib.redirect_stderr(notes):
        try:
            pc = PC(backend)
            pc.add_program("VSNAP.EXE")
            pc.add_program("TESTDRV.EXE")
            result = pc.run(COMMANDS)
            if result.codes != [0, 0, 0, 0] or os.path.getsize(result.path("VSNAP00.BMP")) != CAPTURE_BYTES:
                failure = "codes %s" % result.codes
        except Exception as e:  # a failed run of any kind is counted
            failure = "%s: %s" % (type(e).__name__, e)
        finally:
            if pc:
                pc.cleanup()
    return number, time.monotonic() - started, failure, notes.getvalue()


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--backend", default="qemu", choices=("qemu", "bochs"))
    parser.add_argument("--boots", type=int, default=200)
    parser.add_argument("--jobs", type=int, default=15)
    parser.add_argument("--fresh", action="store_true", help="remove the disk templates first")
    args = parser.parse_args()
    if args.fresh:
        shutil.rmtree(os.path.join(BUILD, "dospc-templates"), ignore_errors=True)
    print("load average before: %s" % load())
    started = time.monotonic()
    times, failures, again, timeouts = [], [], 0, 0
    with multiprocessing.Pool(args.jobs) as pool:
        for number, seconds, failure, notes in pool.imap_unordered(
                one_boot, [(args.backend, n) for n in range(args.boots)]):
            times.append(seconds)
            again += notes.count("booting it again")
            timeouts += notes.count("disk timeout")
            if failure:
                failures.append((number, failure))
                print("run %d failed: %s" % (number, failure.splitlines()[0]))
            if notes:
                print("run %d: %s" % (number, notes.strip().replace("\n", "; ")))
    print("load average after: %s" % load())
    print("%s: %d boots, %d at once: %d failed, %d booted again, %d with a SeaBIOS disk timeout noted" % (
        args.backend, args.boots, args.jobs, len(failures), again, timeouts))
    print("run time: min %.1f s, median %.1f s, max %.1f s; all in %.0f s" % (
        min(times), statistics.median(times), max(times), time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
