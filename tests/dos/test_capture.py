"""VSNAP /P captures what TESTDRV drew: every pixel and every colour,
in the 16-colour modes, with a changed palette, a split screen and a
moved start address (the expected images are in screens.py)."""
import os
import unittest

from tests.dos.pctest import PCTestCase, sjis
from tests.dos.screens import DEFAULT_ATTR, MODES, check_capture, decode, expected_rows
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu")


CAPTURED = sjis("* 画面をキャプチャしました。\n\n")
FAILED = sjis("* 画面のキャプチャに失敗しました。\n")


class Capture(PCTestCase):
    backends = ("dosbox", "qemu")

    def capture(self, mode, setup=(), machine="svga_s3"):
        box = self.pc(machine=machine, cycles="max")
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        commands = ["TESTDRV mode 0x%X" % mode, "TESTDRV pattern"] + list(setup) + ["VSNAP /P > OUT.TXT"]
        result = box.run(commands)
        self.assertEqual(result.codes, [0] * len(commands))
        with open(box.path("OUT.TXT"), "rb") as f:
            output = f.read()
        return box, output

    def check_image(self, box, mode, **geometry):
        check_capture(self, box.path("VSNAP00.BMP"), mode, **geometry)

    def test_pattern_sanity(self):
        # The pattern uses all colours and no two rows or columns are alike.
        image = expected_rows(*MODES[0x12])
        self.assertEqual({c for row in image for c in row}, set(range(16)))
        self.assertEqual(len({tuple(row) for row in image}), len(image))
        self.assertEqual(len({tuple(column) for column in zip(*image)}), 640)

    def test_modes_12h_10h_6Ah(self):
        for mode in (0x12, 0x10, 0x6A):
            with self.subTest(mode="%02Xh" % mode):
                box, output = self.capture(mode)
                self.assertTrue(output.endswith(sjis("* ファイル出力パス： C:\\VSNAP00.BMP \n") + CAPTURED), output)
                self.check_image(box, mode)

    def test_changed_palette(self):
        attr = list(DEFAULT_ATTR)
        setup = []
        dac = {}
        for i in range(16):
            attr[i] = (i * 5 + 17) & 0x3F
            setup.append("TESTDRV attr %d %d" % (i, attr[i]))
        for n, entry in enumerate(sorted(set(attr))):
            dac[entry] = ((n * 4) & 63, (63 - n * 3) & 63, (n * 11) & 63)
            setup.append("TESTDRV dac %d %d %d %d" % ((entry,) + dac[entry]))
        box, _ = self.capture(0x12, setup)
        self.check_image(box, 0x12, attr=attr, dac=dac)

    def test_split_screen_and_start_address(self):
        cases = [
            (0x12, ["TESTDRV split 199"], 0, 199),
            (0x12, ["TESTDRV start 8000"], 8000, 0x3FF),
            (0x12, ["TESTDRV start 40000"], 40000, 0x3FF),     # rows wrap at 65536
            (0x6A, ["TESTDRV split 0x1FF", "TESTDRV start 3000"], 3000, 0x1FF),
        ]
        for mode, setup, start, line_compare in cases:
            with self.subTest(setup=setup):
                box, _ = self.capture(mode, setup)
                self.check_image(box, mode, start=start, line_compare=line_compare)

    def test_line_too_long_leaves_an_empty_file(self):
        # 101 characters per line do not fit the 1600-byte buffer.
        box, output = self.capture(0x6A, ["TESTDRV crtc 1 100"])
        self.assertTrue(output.endswith(FAILED), output)
        self.assertEqual(os.path.getsize(box.path("VSNAP00.BMP")), 0)

    def test_text_and_256_colour_modes_give_the_register_geometry(self):
        for mode in (0x03, 0x13):
            with self.subTest(mode="%02Xh" % mode):
                box, output = self.capture(mode)
                self.assertTrue(output.endswith(CAPTURED), output)
                with open(box.path("VSNAP00.BMP"), "rb") as f:
                    width, height, _, _ = decode(f.read())
                self.assertEqual((width, height), (640, 400))

    def test_missing_directory_and_overwrite(self):
        box = self.pc(cycles="max")
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        box.add_file("VSNAP00.BMP", b"old contents " * 100000)
        result = box.run(["TESTDRV mode 0x12", "TESTDRV pattern", "VSNAP /FC:\\NOWHERE /P > OUT1.TXT",
                          "VSNAP /P > OUT2.TXT", "VSNAP /P > OUT3.TXT"])
        self.assertEqual(result.codes, [0] * 5)
        with open(box.path("OUT1.TXT"), "rb") as f:
            self.assertTrue(f.read().endswith(sjis("* ファイル出力パス： C:\\NOWHERE\\VSNAP00.BMP \n") + FAILED))
        self.assertFalse(os.path.exists(box.path("NOWHERE")))
        for name in ("OUT2.TXT", "OUT3.TXT"):
            with open(box.path(name), "rb") as f:
                self.assertTrue(f.read().endswith(CAPTURED))
        self.assertEqual(os.path.getsize(box.path("VSNAP00.BMP")), 153718)
        self.check_image(box, 0x12)


if __name__ == "__main__":
    unittest.main()
