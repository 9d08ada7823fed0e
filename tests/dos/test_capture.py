"""VSNAP /P captures what TESTDRV drew: every pixel and every colour.

TESTDRV fills video memory with a pattern that is a function of the
position in the planes alone, so the expected image follows from the
geometry the test sets (mode, start address, line compare).  ImageMagick
reads each file once more as an independent decoder.
"""
import os
import struct
import subprocess
import unittest

from tests.dos.dosbox import DosBoxTestCase, sjis

# Geometry of the BIOS modes: characters per line, rows, bytes per row.
MODES = {0x12: (80, 480, 80), 0x10: (80, 350, 80), 0x6A: (100, 600, 100)}

# The palette registers and 64 DAC entries the BIOS loads for 16-colour modes.
DEFAULT_ATTR = [0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F]


def ega_dac(i):
    return ((i >> 2 & 1) * 42 + (i >> 5 & 1) * 21, (i >> 1 & 1) * 42 + (i >> 4 & 1) * 21,
            (i & 1) * 42 + (i >> 3 & 1) * 21)


def pattern_colour(pixel):
    return ((pixel * 2654435761) & 0xFFFFFFFF) >> 28


def expected_rows(chars, rows, row_bytes, start=0, line_compare=0x3FF):
    """Screen rows top-down, each a list of colour numbers."""
    split = line_compare + 1
    image = []
    for y in range(rows):
        base = (start + y * row_bytes) if y < split else (y - split) * row_bytes
        row = []
        for x in range(chars * 8):
            offset = (base + x // 8) & 0xFFFF
            row.append(pattern_colour(offset * 8 + x % 8))
        image.append(row)
    return image


def expected_table(attr=DEFAULT_ATTR, dac=None):
    dac = dac or {}
    table = []
    for i in range(16):
        r, g, b = dac.get(attr[i], ega_dac(attr[i]))
        table.append((b * 4 & 0xFF, g * 4 & 0xFF, r * 4 & 0xFF, 0))
    return table


def decode(data):
    """(width, height, colour table, rows top-down) of a 4-bit BMP."""
    bf_type, bf_size, _, _, off_bits = struct.unpack_from("<2sIHHI", data, 0)
    _, width, height, planes, bits, compression, size_image = struct.unpack_from("<IiiHHII", data, 14)
    assert bf_type == b"BM" and bits == 4 and compression == 0 and planes == 1 and off_bits == 118
    assert bf_size == len(data) == 118 + size_image, (bf_size, len(data), size_image)
    table = [tuple(data[54 + 4 * i:58 + 4 * i]) for i in range(16)]
    stride = width // 2
    rows = []
    for k in range(height):
        line = data[118 + k * stride:118 + (k + 1) * stride]
        rows.append([n for byte in line for n in (byte >> 4, byte & 15)])
    rows.reverse()
    return width, height, table, rows


def imagemagick_pixels(path):
    """Pixels as ImageMagick reads them: a list of (r, g, b) rows, top-down."""
    text = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    identify = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    width, height = map(int, identify.stdout.split())
    assert len(text) == width * height * 3
    return [[tuple(text[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]


CAPTURED = sjis("* 画面をキャプチャしました。\n\n")
FAILED = sjis("* 画面のキャプチャに失敗しました。\n")


class Capture(DosBoxTestCase):
    def capture(self, mode, setup=(), machine="svga_s3"):
        box = self.dosbox(machine=machine, cycles="max")
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        commands = ["TESTDRV mode 0x%X" % mode, "TESTDRV pattern"] + list(setup) + ["VSNAP /P > OUT.TXT"]
        result = box.run(commands)
        self.assertEqual(result.codes, [0] * len(commands))
        with open(box.path("OUT.TXT"), "rb") as f:
            output = f.read()
        return box, output

    def check_image(self, box, mode, start=0, line_compare=0x3FF, attr=DEFAULT_ATTR, dac=None):
        chars, rows, row_bytes = MODES[mode]
        with open(box.path("VSNAP00.BMP"), "rb") as f:
            data = f.read()
        width, height, table, image = decode(data)
        self.assertEqual((width, height), (chars * 8, rows))
        self.assertEqual(table, expected_table(attr, dac))
        expected = expected_rows(chars, rows, row_bytes, start, line_compare)
        for y in range(rows):
            self.assertEqual(image[y], expected[y], "screen row %d" % y)
        # An independent decoder sees the same colours at every pixel.
        colours = [(r, g, b) for b, g, r, _ in table]
        seen = imagemagick_pixels(box.path("VSNAP00.BMP"))
        for y in range(rows):
            self.assertEqual(seen[y], [colours[c] for c in expected[y]], "ImageMagick, row %d" % y)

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
        box = self.dosbox(cycles="max")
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
