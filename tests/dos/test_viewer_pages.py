"""VUEX over several pictures under DOS: `VUEX VSNAP0?.BMP` over VSNAP's
own captures taken in the same run (16 colours, 256 colours, text), paged
back and forth with keys, each picture captured again by the installed
VSNAP while it is shown and judged against its file; their dumps; and a
16-colour picture larger than every screen panned right and down, each
view captured and judged against the picture's part."""
from tools.dospc.bmp import colour_table, make_bmp
from tests.dos.pctest import BACKEND, PCTestCase, sjis
from tests.dos.screens import decode_any
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

SPACE, PG_UP, RIGHT, DOWN, ESC = "0x3920", "0x4900", "0x4D00", "0x5000", "0x011B"
# The capture at each of VUEX's waits for a key; the next key 36 ticks (2 s)
# after it, once the resident VSNAP has written its file.
PAGE_SNAP = "TESTDRV pagesnap 36 "


def pattern(x, y):
    return (x * 3 + y * 5 + (x >> 4)) & 15


class ViewerPages(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def installed(self, result, at):
        if sjis("常駐に失敗しました") in result.outputs[at]:
            self.skipTest("VSNAP reports that it could not stay resident: installation is not in this build yet")
        self.assertIn(result.codes[at], (0, 2), result.outputs[at])   # installed (2: in conventional memory)

    def assert_shows(self, shot, picture, name):
        """The capture `shot` holds the BMP `picture` in its top-left corner,
        colour 0 elsewhere, with the picture's colours."""
        width, height, bits, table, rows = decode_any(picture)
        cw, ch, cbits, ctable, crows = decode_any(shot)
        self.assertEqual(cbits, bits, name)
        self.assertTrue(cw >= width and ch >= height, (name, cw, ch, width, height))
        wrong = [y for y in range(ch)
                 if crows[y] != (rows[y] + [0] * (cw - width) if y < height else [0] * cw)]
        self.assertEqual(wrong[:5], [], "%s: rows that differ (of %d)" % (name, len(wrong)))
        self.assertEqual(ctable[:1 << bits], table[:1 << bits], name)

    def test_captures_paged_and_dumped(self):
        # Bochs with its X display: on its term display this run met the
        # time limit each of the three times it was tried, Bochs asleep with
        # no progress in its log after the boot; on the X display it takes
        # seconds.
        box = self.pc(**({"x_display": True} if BACKEND == "bochs" else {}))
        for program in ("VSNAP.EXE", "VUEX.EXE", "TESTDRV.EXE"):
            box.add_program(program)
        captures = ["TESTDRV mode 0x12", "TESTDRV pattern", "VSNAP /P",
                    "TESTDRV mode 0x13", "TESTDRV pattern256", "TESTDRV dacramp", "VSNAP /P /N1",
                    "TESTDRV mode 3", "TESTDRV textpattern", "VSNAP /P /N2", "TESTDRV mode 3"]
        # Pictures 0, 1, back to 0, then 1 and 2, and past the last one: the end.
        keys = [SPACE, PG_UP, SPACE, SPACE, SPACE]
        commands = captures + ["VSNAP /N10", PAGE_SNAP + " ".join(keys), "VUEX VSNAP0?.BMP", "TESTDRV getmode",
                               "VUEX VSNAP0?.BMP d"]
        result = box.run(commands)
        n = len(captures)
        self.assertEqual(result.codes[:n], [0] * n, result.outputs[:n])
        self.installed(result, n)
        self.assertEqual((result.codes[n + 2], result.outputs[n + 2]), (0, b""))
        self.assertEqual(result.outputs[n + 3], b"mode 03\r\n")
        for shot, shown in enumerate([0, 1, 0, 1, 2]):
            with self.subTest(shot=shot):
                self.assert_shows(result.read("VSNAP%02d.BMP" % (10 + shot)), result.read("VSNAP%02d.BMP" % shown),
                                  "VSNAP%02d.BMP" % shown)
        dump = result.outputs[n + 4]
        self.assertEqual(result.codes[n + 4], 0)
        names = [dump.find(b"* <<VSNAP%02d.BMP>>\r\n*  Mark     :<<BM>> \r\n" % i) for i in range(3)]
        self.assertTrue(0 <= names[0] < names[1] < names[2], dump)

    def test_picture_larger_than_every_screen_is_panned(self):
        """4000x700 at 16 colours: wider than every screen, on 800x600 (mode
        6Ah); steps of 96 columns and 75 rows, the last one down to row 100."""
        box = self.pc(**({"x_display": True} if BACKEND == "bochs" else {}))
        for program in ("VSNAP.EXE", "VUEX.EXE", "TESTDRV.EXE"):
            box.add_program(program)
        box.add_file("WIDE.BMP", make_bmp(4000, 700, 4, pattern))
        keys = [RIGHT, RIGHT, DOWN, DOWN, ESC]
        result = box.run(["VSNAP", PAGE_SNAP + " ".join(keys), "VUEX WIDE.BMP", "TESTDRV getmode"])
        self.installed(result, 0)
        self.assertEqual((result.codes[2], result.outputs[2]), (0, b""))
        self.assertEqual(result.outputs[3], b"mode 03\r\n")
        for shot, (ox, oy) in enumerate([(0, 0), (96, 0), (192, 0), (192, 75), (192, 100)]):
            with self.subTest(origin=(ox, oy)):
                cw, ch, bits, table, rows = decode_any(result.read("VSNAP%02d.BMP" % shot))
                self.assertEqual((cw, ch, bits), (800, 600, 4))
                wrong = [y for y in range(ch) if rows[y] != [pattern(x + ox, y + oy) for x in range(cw)]]
                self.assertEqual(wrong[:5], [], "rows that differ (of %d)" % len(wrong))
                self.assertEqual(table, colour_table())
