#!/usr/bin/env python3
"""The README's pictures of what a capture looks like: one of each kind of
screen, made from the test pictures that TESTDRV draws (tests/dos).

In a headless DOSBox, TESTDRV draws each screen and `VSNAP /P` captures
it; each capture is checked against the expected picture (tests/dos/
screens.py), then ImageMagick turns it into a PNG in docs/:

  capture-16-colours.png   mode 12h, 640x480, the 16-colour test pattern
  capture-256-colours.png  mode 13h, 320x200, the 256-colour pattern and
                           the DAC ramp
  capture-text.png         mode 3, 80x25 with 9-dot characters: 720x400,
                           the BIOS's 8x16 font and, for attribute bit 3,
                           its 8x14 font
  capture-vesa-256-colours.png  the VESA BIOS's 640x480 256-colour mode
                           (found by geometry), TESTDRV vesa's picture
                           drawn through the window across its banks, and
                           the DAC ramp; checked as ImageMagick decodes it

usage: tools/screen_pictures.py [--out DIR]     (build first)
"""
import argparse
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tools.dospc import PC, ROOT  # noqa: E402
from tests.dos import screens, test_vesa_capture  # noqa: E402

KINDS = (
    ("capture-16-colours.png", ["TESTDRV mode 0x12", "TESTDRV pattern"]),
    ("capture-256-colours.png", ["TESTDRV mode 0x13", "TESTDRV pattern256", "TESTDRV dacramp"]),
    ("capture-text.png", ["TESTDRV mode 3", "TESTDRV textpattern", "TESTDRV fonts", "TESTDRV fontdump FONTS.BIN"]),
    ("capture-vesa-256-colours.png", ["TESTDRV vesa 640 480 8", "TESTDRV dacramp"]),
)


def expected(name, pc):
    """(rows, bits, colours) that the capture must hold."""
    if name == "capture-16-colours.png":
        return screens.expected_rows(*screens.MODES[0x12]), 4, screens.text_dac
    if name == "capture-256-colours.png":
        return screens.expected_mode13(), 8, screens.dac_ramp
    fonts = screens.read_fonts(pc.read("FONTS.BIN"))
    return screens.expected_text(fonts[16], screens.second_font(fonts)), 4, screens.text_dac


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"))
    args = parser.parse_args()
    check = unittest.TestCase()
    for name, setup in KINDS:
        pc = PC("dosbox")
        try:
            pc.add_program("VSNAP.EXE")
            pc.add_program("TESTDRV.EXE")
            result = pc.run(list(setup) + ["VSNAP /P", "TESTDRV mode 3"])
            if any(result.codes):
                raise SystemExit("%s: exit codes %s" % (name, result.codes))
            target = os.path.join(args.out, name)
            if "vesa" in name:
                w, h, rgb = test_vesa_capture.decoded(result.path("VSNAP00.BMP"))
                check.assertEqual((w, h), (640, 480))
                check.assertEqual(test_vesa_capture.mismatches(rgb, w, h, 8), 0)
                width, height, bits = w, h, 8
            else:
                rows, bits, colours = expected(name, result)
                screens.check_picture(check, result.path("VSNAP00.BMP"), rows, bits, colours)
                width, height = len(rows[0]), len(rows)
            subprocess.run(["convert", result.path("VSNAP00.BMP"), "-strip", "PNG8:" + target], check=True)
            print("%s: %d x %d, %d bits a pixel, as captured" % (target, width, height, bits))
        finally:
            pc.cleanup()


if __name__ == "__main__":
    main()
