"""VUEX over several pictures under DOS: `VUEX VSNAP*.BMP` over VSNAP's own
captures taken in the same run (16 colours, 256 colours, text), paged back
and forth with keys typed ahead, then their dumps; and a picture larger
than every screen panned right and down."""
from tools.dospc.bmp import make_bmp
from tests.dos.pctest import PCTestCase
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

SPACE, PG_UP, RIGHT, DOWN, ESC = "0x3920", "0x4900", "0x4D00", "0x5000", "0x011B"


def indices(x, y):
    return (x * 3 + y * 5 + (x >> 4)) & 255


class ViewerPages(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def test_captures_paged_and_dumped(self):
        box = self.pc()
        for program in ("VSNAP.EXE", "VUEX.EXE", "TESTDRV.EXE"):
            box.add_program(program)
        captures = ["TESTDRV mode 0x12", "TESTDRV pattern", "VSNAP /P",
                    "TESTDRV mode 0x13", "TESTDRV pattern256", "VSNAP /P /N1",
                    "TESTDRV mode 3", "TESTDRV textpattern", "VSNAP /P /N2", "TESTDRV mode 3"]
        # Pictures 0, 1, back to 0, 1, 2, past the last one: the end.
        keys = ["TESTDRV key " + k for k in (SPACE, PG_UP, SPACE, SPACE, SPACE)]
        commands = captures + keys + ["VUEX VSNAP*.BMP", "TESTDRV getmode", "VUEX VSNAP*.BMP d"]
        result = box.run(commands)
        self.assertEqual(result.codes[:len(captures) + len(keys)], [0] * (len(captures) + len(keys)), result.outputs)
        for name in ("VSNAP00.BMP", "VSNAP01.BMP", "VSNAP02.BMP"):
            self.assertTrue(result.read(name).startswith(b"BM"), name)
        at = len(captures) + len(keys)
        self.assertEqual((result.codes[at], result.outputs[at]), (0, b""))
        self.assertEqual(result.outputs[at + 1], b"mode 03\r\n")
        dump = result.outputs[at + 2]
        self.assertEqual(result.codes[at + 2], 0)
        names = [dump.find(b"* <<VSNAP%02d.BMP>>\r\n*  Mark     :<<BM>> \r\n" % i) for i in range(3)]
        self.assertTrue(0 <= names[0] < names[1] < names[2], dump)

    def test_picture_larger_than_every_screen_is_panned(self):
        box = self.pc()
        for program in ("VUEX.EXE", "TESTDRV.EXE"):
            box.add_program(program)
        box.add_file("WIDE.BMP", make_bmp(1700, 1100, 8, indices, [(i, i, i, 0) for i in range(256)]))
        keys = ["TESTDRV key " + k for k in (RIGHT, RIGHT, DOWN, DOWN, ESC)]
        result = box.run(keys + ["VUEX WIDE.BMP", "TESTDRV getmode"])
        self.assertEqual(result.codes[:len(keys)], [0] * len(keys))
        self.assertEqual((result.codes[len(keys)], result.outputs[len(keys)]), (0, b""))
        self.assertEqual(result.outputs[len(keys) + 1], b"mode 03\r\n")
