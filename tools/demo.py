#!/usr/bin/env python3
"""The demo: VSNAP captures a screen from inside another program.

By default in a headless DOSBox with expanded and upper memory: it
installs VSNAP, starts VUEX showing a sample picture made here, presses the
capture as the keyboard would (INT 05h, raised by a small resident helper
of TESTDRV, since DOSBox 0.74's PrintScreen key raises nothing), then a key
that ends VUEX.

With --qemu the same story runs on QEMU with SeaBIOS and FreeDOS (no EMS,
no upper memory, so VSNAP stays in conventional memory), and the capture is
taken with the real Shift+PrintScreen, pressed through QEMU's keyboard once
VUEX polls for its key.

With --bochs it runs on Bochs with its own BIOS and VGA BIOS, booting the
same FreeDOS: that BIOS raises no INT 05h for PrintScreen, so, as in
DOSBox, the resident helper raises it.

The capture is left as out/VSNAP00.BMP with a PNG beside it, and checked
pixel for pixel against the picture that was shown.

usage: demo.py [--qemu | --bochs] [--out DIR]
"""
import argparse
import math
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tools import dospc  # noqa: E402
from tools.dospc import LONG_TONE, ROOT, Press, Wait  # noqa: E402
from tools.dospc.bmp import make_bmp, read_capture  # noqa: E402

WIDTH, HEIGHT = 640, 480
KEY_ENTER = "0x1C0D"
# A 16-colour palette: black, then a run of blues to reds to yellows.
PALETTE = [(0, 0, 0, 0)] + [(max(0, 252 - 36 * i), min(252, 24 * i), min(252, 36 * i), 0) for i in range(1, 8)] + [
    (0, min(252, 128 + 16 * i), 252, 0) for i in range(8)]


def sample(x, y):
    """Rings around the centre, on bands that change every 40 pixels."""
    r = math.hypot(x - WIDTH / 2, y - HEIGHT / 2)
    if r < 200:
        return 1 + int(r / 14) % 15
    return (x // 40 + y // 40) % 2 * 8


def dos_text(data):
    return data.decode("cp932").replace("\r\n", "\n").replace("\a", "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(ROOT, "out"))
    which = parser.add_mutually_exclusive_group()
    which.add_argument("--qemu", action="store_true", help="QEMU with SeaBIOS and FreeDOS, and the real key")
    which.add_argument("--bochs", action="store_true", help="Bochs with its own BIOS and FreeDOS")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    backend = "qemu" if args.qemu else "bochs" if args.bochs else "dosbox"
    reason = dospc.missing(backend)
    if reason:
        print(reason, file=sys.stderr)
        return 1

    print("The PC: %s." % dospc.describe(backend))
    if backend == "dosbox":
        pc = dospc.PC(backend, ems=True, umb=True)
    else:
        pc = dospc.PC(backend, real_keys=args.qemu)
    try:
        for program in ("VSNAP.EXE", "VUEX.EXE", "TESTDRV.EXE"):
            pc.add_program(program)
        pc.add_file("SAMPLE.BMP", make_bmp(WIDTH, HEIGHT, 4, sample, PALETTE))
        if args.qemu:
            # TESTDRV's tone watch and key-poll mark tell the host when VUEX
            # has drawn the picture and when VSNAP's tone of a written file
            # has ended; the host presses the keys then.
            result = pc.run(["VSNAP", "TESTDRV tones", "TESTDRV pollmark", "VUEX SAMPLE.BMP", "VSNAP /A",
                             "VSNAP /R"],
                            events=[Wait("keypoll"), Press("shift-print"), Wait(LONG_TONE),
                                    Press("ret")])
            vuex, status, removal = 3, 4, 5
            print("1. Installed VSNAP on FreeDOS (no EMS, no upper memory); it said:")
        else:
            result = pc.run(["VSNAP", "TESTDRV later 18 54 " + KEY_ENTER, "VUEX SAMPLE.BMP", "VSNAP /A",
                             "VSNAP /R"])
            vuex, status, removal = 2, 3, 4
            if args.bochs:
                print("1. Installed VSNAP on FreeDOS (no EMS, no upper memory); it said:")
            else:
                print("1. Installed VSNAP in DOSBox (EMS and upper memory on); it said:")
        print("   " + dos_text(result.outputs[0]).strip().replace("\n", "\n   "))
        print("2. Started VUEX showing SAMPLE.BMP (640x480, 16 colours).")
        if args.qemu:
            print("   Once VUEX polled for its key, the host pressed the real Shift+PrintScreen")
            print("   (QEMU's keyboard, SeaBIOS raised INT 05h), heard VSNAP's tone of %d ticks," % len(
                result.matches[1].group(1)))
            print("   then pressed Enter.")
        else:
            print("   A resident helper raised INT 05h after 18 ticks, as Shift+PrintScreen does,")
            print("   and typed Enter later.")
        print("   VUEX ended with exit code %d." % result.codes[vuex])
        print("3. VSNAP /A then reported:")
        print("   " + dos_text(result.outputs[status]).strip().replace("\n", "\n   "))
        print("4. VSNAP /R removed it: " + dos_text(result.outputs[removal]).strip().splitlines()[-1])

        capture = result.path("VSNAP00.BMP")
        if not os.path.exists(capture):
            print("No capture was written.", file=sys.stderr)
            return 1
        bmp = os.path.join(args.out, "VSNAP00.BMP")
        png = os.path.join(args.out, "VSNAP00.png")
        shutil.copy(capture, bmp)
        subprocess.run(["convert", bmp, png], check=True)
        with open(bmp, "rb") as f:
            width, height, rows, table = read_capture(f.read())
        same = (width, height) == (WIDTH, HEIGHT) and all(
            rows[y] == [sample(x, y) for x in range(WIDTH)] for y in range(HEIGHT)) and table == PALETTE
        print("5. The capture is %s (%dx%d, %d bytes) and %s;" % (
            bmp, width, height, os.path.getsize(bmp),
            "matches the picture pixel for pixel" if same else "DOES NOT match the picture"))
        print("   ImageMagick made %s from it." % png)
        return 0 if same else 1
    finally:
        pc.cleanup()


if __name__ == "__main__":
    sys.exit(main())
