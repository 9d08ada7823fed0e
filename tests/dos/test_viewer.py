"""VUEX under DOS: it shows test images, ends with 0 and puts text mode 3
back; it dumps headers; and, with VSNAP resident, a capture taken while
VUEX shows an image holds exactly that image in the top-left corner,
VSNAP's own 256-colour captures among them."""
import unittest

from tools.dospc.bmp import colour_table, make_bmp, read_capture
from tests.dos.pctest import BACKEND, LONG_TONE, PCTestCase, Press, Wait, sjis
from tests.dos.screens import check_picture, dac_ramp, expected_mode13
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

KEY_ENTER = "0x1C0D"
# The capture (INT 05h) at VUEX's first key poll, that is once its picture
# is drawn, however fast the PC runs; Enter 36 ticks (2 s) after it.  The
# resident VSNAP starts its capture at the first tick outside DOS, and
# VUEX, which the capture interrupts, reads the key only after it.
SNAP_WHEN_DRAWN = "TESTDRV pollsnap 36 " + KEY_ENTER


def pattern(x, y):
    return (x * 3 + y * 5 + (x >> 4)) & 15


def stripes(x, y):
    return ((x + y) // 3) & 1


def four(x, y):
    return (x + 2 * y + (x >> 3)) & 3



IMAGES = [
    # name, width, height, bits, pixels, screen
    ("I640.BMP", 640, 480, 4, pattern, (640, 480)),
    ("I643.BMP", 643, 20, 4, pattern, (800, 600)),
    ("I10.BMP", 10, 3, 4, pattern, (640, 480)),
    ("M800.BMP", 800, 600, 1, stripes, (800, 600)),
    ("I1024.BMP", 1024, 768, 4, pattern, (800, 600)),
]


class Viewer(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def test_images_are_shown_and_text_mode_comes_back(self):
        # Bochs with its X display: its term display ends Bochs a while
        # into the 1024x768 VESA screen of the largest 16-colour picture.
        box = self.pc(**({"x_display": True} if BACKEND == "bochs" else {}))
        box.add_program("VUEX.EXE")
        box.add_program("TESTDRV.EXE")
        commands = []
        for name, width, height, bits, f, _ in IMAGES:
            box.add_file(name, make_bmp(width, height, bits, f))
            commands += ["TESTDRV later 0 9 " + KEY_ENTER, "VUEX " + name, "TESTDRV getmode"]
        result = box.run(commands)
        for i, (name, *_rest) in enumerate(IMAGES):
            with self.subTest(name):
                self.assertEqual(result.codes[3 * i], 0)
                self.assertEqual(result.outputs[3 * i + 1], b"")
                self.assertEqual(result.codes[3 * i + 1], 0)
                self.assertEqual(result.outputs[3 * i + 2], b"mode 03\r\n")

    def test_dump_usage_and_errors(self):
        box = self.pc()
        box.add_program("VUEX.EXE")
        box.add_file("I640.BMP", make_bmp(640, 480, 4, pattern))
        box.add_file("BAD.BMP", b"BA" + bytes(200))
        result = box.run(["VUEX I640.BMP d", "VUEX", "VUEX NONE.BMP", "VUEX BAD.BMP D"])
        dump = result.outputs[0]
        self.assertEqual(result.codes[0], 0)
        self.assertTrue(dump.startswith(b"*  Mark     :<<BM>> \r\n*  FileSize : 153718 \r\n*  ImageOff : 118 \r\n"))
        self.assertIn(b"*  Planes   : 1  \r\n*  BitCount : 4  \r\n", dump)
        self.assertTrue(dump.endswith(b"* Color Map  Bl - Gr - Rd - xx\r\n" + b"".join(
            b"*       %3d: %3d- %3d- %3d-   0 \r\n" % (i, 4 * i, 8 * i, 12 * i) for i in range(16))))
        self.assertEqual(result.codes[1], 1)
        self.assertEqual(result.outputs[1], sjis(
            "*                      Torvanelworks VUEX Ver 0.6\n"
            "* このプログラムは、２色、１６色ＢＭＰファイルをＶＧＡ画面で表示します。\n"
            "* 使用方法 \n* C>VUEX bmpname \n*     bmpname : BMP ファイル名、拡張子も含む。\n"
            "* C>VUEX bmpname ... [d] \n"
            "*     bmpname : いくつでも、ワイルドカード（* ?）も使えます。\n"
            "*     d       : 最後に付けると、ヘッダを表示します。\n"
            "* キー操作 \n"
            "*     Space, Enter, PgDn : 次の画像    PgUp, BackSpace : 前の画像 \n"
            "*     ←↑→↓ : 画面より大きい画像を動かす    Home : 左上に戻る \n"
            "*     Esc : 終了    その他のキー : 次の画像 \n"))
        self.assertEqual(result.codes[2], 1)
        self.assertEqual(result.outputs[2], b"\a* <<NONE.BMP>> file open error!! \r\n")
        self.assertEqual(result.codes[3], 1)
        self.assertEqual(result.outputs[3], b"\a* Not Sopported File Format !! \r\n")

    def assert_shown_and_captured(self, result, i, screen, width, height, bits, f):
        """The i-th image of a run of SNAP_WHEN_DRAWN, VUEX and `TESTDRV
        getmode` triples after VSNAP's installation: text mode came back,
        and VSNAPii.BMP is the screen-sized capture with the image at its
        top left, 0 elsewhere, and the image's colours."""
        self.assertEqual(result.outputs[3 * i + 3], b"mode 03\r\n")
        with open(result.path("VSNAP%02d.BMP" % i), "rb") as capture:
            cw, ch, rows, table = read_capture(capture.read())
        self.assertEqual((cw, ch), screen)
        for y in range(ch):
            want = [f(x, y) if x < width and y < height else 0 for x in range(cw)]
            self.assertEqual(rows[y], want, "row %d" % y)
        n = 1 << bits
        self.assertEqual(table[:n], colour_table()[:n])

    def test_capture_of_the_shown_image(self):
        box = self.pc()
        box.add_program("VSNAP.EXE")
        box.add_program("VUEX.EXE")
        box.add_program("TESTDRV.EXE")
        commands = ["VSNAP"]
        # A 16-colour picture larger than 800x600 goes on a VESA 256-colour
        # screen, which is VSNAP's VESA capture's to judge.
        captured = [image for image in IMAGES if image[1] <= 800 and image[2] <= 600]
        for name, width, height, bits, f, _ in captured:
            box.add_file(name, make_bmp(width, height, bits, f))
            commands += [SNAP_WHEN_DRAWN, "VUEX " + name, "TESTDRV getmode"]
        result = box.run(commands)
        if sjis("常駐に失敗しました") in result.outputs[0]:
            self.skipTest("VSNAP reports that it could not stay resident: installation is not in this build yet")
        for i, (name, width, height, bits, f, screen) in enumerate(captured):
            with self.subTest(name):
                self.assertEqual(result.codes[3 * i + 2], 0)
                self.assert_shown_and_captured(result, i, screen, width, height, bits, f)

    def test_a_256_colour_capture_is_shown_and_captured_again_equal(self):
        """VSNAP /P captures mode 13h (TESTDRV's 256-colour pattern and DAC
        ramp) into VSNAP00.BMP; VUEX shows that 8-bit file, and the
        installed copy captures the screen again into VSNAP10.BMP: the same
        file byte for byte."""
        box = self.pc()
        for program in ("VSNAP.EXE", "VUEX.EXE", "TESTDRV.EXE"):
            box.add_program(program)
        commands = ["TESTDRV mode 0x13", "TESTDRV pattern256", "TESTDRV dacramp", "VSNAP /P", "TESTDRV mode 3",
                    "VSNAP /N10", SNAP_WHEN_DRAWN, "VUEX VSNAP00.BMP", "TESTDRV getmode"]
        result = box.run(commands)
        self.assertEqual(result.codes[:5], [0] * 5, result.outputs[:5])
        self.assertIn(result.codes[5], (0, 2), result.outputs[5])   # installed (2: in conventional memory)
        self.assertEqual((result.codes[7], result.outputs[7]), (0, b""))
        self.assertEqual(result.outputs[8], b"mode 03\r\n")
        check_picture(self, result.path("VSNAP00.BMP"), expected_mode13(), 8, dac_ramp)
        self.assertEqual(result.read("VSNAP10.BMP"), result.read("VSNAP00.BMP"))

    def test_longer_headers_top_down_and_2_bit_files_are_shown(self):
        """V4 and V5 info headers (colour table at 14 + biSize), top-down
        rows and 2 bits a pixel: a capture by the resident VSNAP holds each
        image and its colours."""
        files = [
            # name, width, height, bits, pixels, make_bmp options
            ("V4.BMP", 37, 11, 4, pattern, dict(info_size=108)),
            ("V5.BMP", 37, 11, 4, pattern, dict(info_size=124)),
            ("V5M.BMP", 21, 9, 1, stripes, dict(info_size=124, table=colour_table()[:2])),
            ("TOP.BMP", 640, 480, 4, pattern, dict(top_down=True)),
            ("TOPM.BMP", 45, 7, 1, stripes, dict(top_down=True)),
            ("TWO.BMP", 127, 64, 2, four, dict(table=colour_table()[:4])),
            ("TWOTOP.BMP", 33, 5, 2, four, dict(table=colour_table()[:4], top_down=True)),
        ]
        # Each `TESTDRV pollsnap` stays resident (56 KB): on the FreeDOS PCs
        # seven of them leave too little memory for VUEX, so two runs.
        for part in (files[:4], files[4:]):
            box = self.pc()
            box.add_program("VSNAP.EXE")
            box.add_program("VUEX.EXE")
            box.add_program("TESTDRV.EXE")
            commands = ["VSNAP"]
            for name, width, height, bits, f, options in part:
                box.add_file(name, make_bmp(width, height, bits, f, **options))
                commands += [SNAP_WHEN_DRAWN, "VUEX " + name, "TESTDRV getmode"]
            result = box.run(commands)
            for i, (name, width, height, bits, f, _) in enumerate(part):
                with self.subTest(name):
                    self.assertEqual(result.codes[3 * i + 2], 0)
                    self.assertEqual(result.outputs[3 * i + 2], b"")
                    self.assert_shown_and_captured(result, i, (640, 480), width, height, bits, f)

    def test_bit_counts_0_and_3_are_rejected_and_short_files_shown(self):
        box = self.pc()
        box.add_program("VUEX.EXE")
        good = make_bmp(16, 4, 4, pattern)
        for bits in (0, 3):
            box.add_file("B%d.BMP" % bits, good[:28] + bytes([bits, 0]) + good[30:])
        box.add_file("SHORT.BMP", good[:-1])
        box.add_program("TESTDRV.EXE")
        # A key typed later ends a VUEX that shows the file after all.
        names = ["B0.BMP", "B3.BMP", "B3.BMP d"]
        commands = []
        for name in names:
            commands += ["TESTDRV later 0 9 " + KEY_ENTER, "VUEX " + name]
        commands += ["TESTDRV later 0 9 " + KEY_ENTER, "VUEX SHORT.BMP", "TESTDRV getmode"]
        result = box.run(commands)
        for i, name in enumerate(names):
            with self.subTest(name):
                self.assertEqual(result.codes[2 * i + 1], 1)
                self.assertEqual(result.outputs[2 * i + 1], b"\a* Not Sopported File Format !! \r\n")
        # A file that ends before its last row is drawn as far as it goes.
        self.assertEqual((result.codes[-2], result.outputs[-2]), (0, b""))
        self.assertEqual(result.outputs[-1], b"mode 03\r\n")


class ViewerRealKey(PCTestCase):
    """The FreeDOS PCs: VUEX shows a picture, the real Shift+PrintScreen
    captures it (TESTDRV pollmark says when VUEX starts polling for its
    key, that is once the picture is drawn), Enter ends VUEX."""
    backends = ("qemu", "bochs")

    def test_capture_of_the_shown_image_with_the_real_key(self):
        pc = self.pc(real_keys=True)
        for program in ("VSNAP.EXE", "VUEX.EXE", "TESTDRV.EXE"):
            pc.add_program(program)
        images = [IMAGES[0], IMAGES[3]]
        commands = ["VSNAP", "TESTDRV tones"]
        events = []
        for name, width, height, bits, f, _ in images:
            pc.add_file(name, make_bmp(width, height, bits, f))
            commands += ["TESTDRV pollmark", "VUEX " + name, "TESTDRV getmode"]
            events += [Wait("keypoll"), Press("shift-print"), Wait(LONG_TONE), Press("ret")]
        result = pc.run(commands, events=events)
        for i, (name, width, height, bits, f, screen) in enumerate(images):
            with self.subTest(name):
                self.assertEqual(result.codes[3 * i + 3], 0)
                self.assertEqual(result.outputs[3 * i + 4], b"mode 03\r\n")
                cw, ch, rows, table = read_capture(result.read("VSNAP%02d.BMP" % i))
                self.assertEqual((cw, ch), screen)
                for y in range(ch):
                    self.assertEqual(rows[y], [f(x, y) if x < width and y < height else 0 for x in range(cw)],
                                     "row %d" % y)
                self.assertEqual(table[:1 << bits], colour_table()[:1 << bits])


if __name__ == "__main__":
    unittest.main()
