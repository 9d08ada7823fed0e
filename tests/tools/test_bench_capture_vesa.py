"""The VESA capture benchmark's floor (TESTDRV vesacapfloor) makes the
file VSNAP /P makes, byte for byte from the pixels on, in the writes it is
asked for: else its times would be those of other work.  In DOSBox, on
screens whose rows cross banks at other places (640 and 800 bytes, 1280
bytes at 16 bits), with a few rows a write, so that writes end inside a
bank and rows that cross one."""
import unittest

from tools.bench_capture_vesa import rows_differ
from tools.dospc import PC, dosbox

BYTES = 4000      # rows a write: 6 of 640 bytes, 5 of 800, 3 of 1280


@unittest.skipIf(dosbox.missing(), dosbox.missing())
class VesaCaptureFloor(unittest.TestCase):
    def test_the_floor_makes_the_captures_file_in_the_writes_asked(self):
        for width, height, bits in ((640, 480, 8), (800, 600, 8), (640, 480, 16)):
            with self.subTest(width=width, height=height, bits=bits):
                box = PC("dosbox", cycles="fixed 20000", ems=False, timeout=300)
                self.addCleanup(box.cleanup)
                box.add_program("VSNAP.EXE")
                box.add_program("TESTDRV.EXE")
                result = box.run(["TESTDRV vesa %d %d %d" % (width, height, bits), "VSNAP /P",
                                  "TESTDRV vesacapfloor 0 %d" % BYTES])
                self.assertEqual(result.codes, [0, 0, 0])
                calls, largest = (int(v) for v in result.outputs[2].split()[-2:])
                per_write = BYTES // (width * bits // 8)
                self.assertEqual((calls, largest), (1 + -(-height // per_write), per_write * width * bits // 8))
                capture = result.read("VSNAP00.BMP")
                self.assertIsNone(rows_differ(capture, result.read("BASE.BMP")))
                self.assertIn("differ", rows_differ(capture, capture[:-1] + bytes([capture[-1] ^ 1])))
