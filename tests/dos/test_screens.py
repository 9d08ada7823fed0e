"""256-colour and text screens as they look: TESTDRV draws known pictures
(screens.py has the same functions) in mode 13h, in Mode X 320x240 with a
moved start address, in mode 3 with two fonts and line graphics on and
off, and in 80x50; VSNAP /P and the installed copy capture each, the
installed copy from INT 05h in DOSBox and from the real Shift+PrintScreen
on QEMU and Bochs (both with SeaBIOS and FreeDOS).  Every file equals the expected picture pixel for pixel, and
ImageMagick decodes it to the same colours.  The text pictures are drawn
from the fonts the VGA BIOS reports (INT 10h AX=1130h).  The index
registers that the foreground set to odd values are the same after the
installed copy's capture."""
import unittest

from tests.dos.pctest import LONG_TONE, PCTestCase, Press, Wait
from tests.dos.screens import (check_picture, dac_ramp, expected_mode13, expected_mode_x, expected_text, read_fonts,
                               second_font, text_dac)
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

INDEXES = b"indexes 13 03 07 31 data\r\n"
TEXT = ["TESTDRV textpattern", "TESTDRV fonts", "TESTDRV fontdump FONTS.BIN"]


class Screens(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def capture_both(self, setup):
        """VSNAP installed (numbers from 10), the screen set up, then VSNAP
        /P (VSNAP00.BMP) and the installed copy (VSNAP10.BMP) with odd index
        registers across it; returns the run's result."""
        real_key = self.on_freedos
        pc = self.pc(real_keys=True) if real_key else self.pc()
        pc.add_program("VSNAP.EXE")
        pc.add_program("TESTDRV.EXE")
        commands = ["VSNAP /N10"] + (["TESTDRV tones"] if real_key else []) + list(setup)
        commands += ["VSNAP /P", "TESTDRV indexes key" if real_key else "TESTDRV indexes int5 60", "TESTDRV mode 3"]
        events = [Wait("waitkey"), Press("shift-print"), Wait(LONG_TONE), Press("ret")] if real_key else []
        result = pc.run(commands, events=events)
        self.assertIn(result.codes[0], (0, 2), result.outputs[0])   # installed (2: in conventional memory)
        self.assertEqual(result.codes[1:], [0] * (len(commands) - 1), result.outputs)
        self.assertEqual(result.outputs[-2], INDEXES)
        return result

    def check_both(self, result, expected, bits, dac):
        for name in ("VSNAP00.BMP", "VSNAP10.BMP"):
            with self.subTest(file=name):
                check_picture(self, result.path(name), expected, bits, dac)

    def test_mode_13h(self):
        result = self.capture_both(["TESTDRV mode 0x13", "TESTDRV pattern256", "TESTDRV dacramp"])
        self.check_both(result, expected_mode13(), 8, dac_ramp)

    def test_mode_x_320x240_with_a_moved_start_address(self):
        result = self.capture_both(["TESTDRV mode 0x13", "TESTDRV modex", "TESTDRV dacramp", "TESTDRV start 19237"])
        self.check_both(result, expected_mode_x(19237), 8, dac_ramp)

    def test_mode_3_two_fonts_line_graphics_on_and_off(self):
        cases = [
            ("line graphics, blink", ["TESTDRV attr 16 0x0C"], 0, 0x0C),
            ("no line graphics, start 123", ["TESTDRV attr 16 0x08", "TESTDRV start 123"], 123, 0x08),
            ("bright background", ["TESTDRV attr 16 0x04"], 0, 0x04),
        ]
        for what, setup, start, mode_control in cases:
            with self.subTest(what):
                result = self.capture_both(["TESTDRV mode 3"] + TEXT + setup)
                fonts = read_fonts(result.read("FONTS.BIN"))
                expected = expected_text(fonts[16], second_font(fonts), start=start, mode_control=mode_control)
                self.check_both(result, expected, 4, text_dac)

    def test_80x50(self):
        result = self.capture_both(["TESTDRV mode 3", "TESTDRV rows50", "TESTDRV textpattern",
                                    "TESTDRV fontdump FONTS.BIN"])
        fonts = read_fonts(result.read("FONTS.BIN"))
        self.check_both(result, expected_text(fonts[8], rows=50, height=8), 4, text_dac)


class Columns132(PCTestCase):
    """132 columns where the BIOS offers them as mode 55h: DOSBox's S3 BIOS
    does; the VGA BIOSes of QEMU and Bochs keep mode 3 (the test says so
    with a skip)."""
    backends = ("dosbox", "qemu", "bochs")

    def test_132_columns(self):
        # (Bochs with its terminal display stalls on a screen full of
        # characters; the PCs that press real keys have an X display.)
        pc = self.pc(real_keys=True) if self.on_freedos else self.pc()
        pc.add_program("VSNAP.EXE")
        pc.add_program("TESTDRV.EXE")
        result = pc.run(["TESTDRV mode 0x55", "TESTDRV getmode"] + TEXT + ["VSNAP /P", "TESTDRV mode 3"])
        self.assertEqual(result.codes, [0] * 7, result.outputs)
        if b"mode 55" not in result.outputs[1]:
            self.skipTest("this PC's BIOS has no mode 55h (%s)" % result.outputs[1].decode().strip())
        fonts = read_fonts(result.read("FONTS.BIN"))
        with open(result.path("VSNAP00.BMP"), "rb") as f:
            width = int.from_bytes(f.read(22)[18:22], "little")
        self.assertIn(width, (132 * 8, 132 * 9))
        expected = expected_text(fonts[16], second_font(fonts), chars=132, dots=width // 132)
        check_picture(self, result.path("VSNAP00.BMP"), expected, 4, text_dac)


if __name__ == "__main__":
    unittest.main()
