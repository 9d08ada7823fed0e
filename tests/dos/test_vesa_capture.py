"""VSNAP on VESA screens.  VSNAP /P takes every 256-colour and direct-colour
mode that the BIOS lists at 640x480 and 800x600, and 1024x768 in 256
colours: the list read first (TESTDRV vesa alone), each of its modes there
set by geometry (TESTDRV vesa W H BITS, which draws its picture through the
window); the files decoded by ImageMagick are the picture to the screen's
precision; a 16-colour planar mode of more than 64 KiB a plane, where
listed, is refused with no file.  While VUEX shows a picture on a VESA
screen (an 8-bit 640x480 one in a 256-colour mode, a 24-bit one in the
direct-colour mode VUEX picks), the installed copy in expanded memory
captures it at VUEX's first key poll: the file decoded is the picture (the
8-bit picture's colours are multiples of 4, which a 6-bit DAC holds; the
24-bit one to the screen's bits).  On QEMU and Bochs the real
Shift+PrintScreen captures a 256-colour and a direct-colour VESA screen
with the copy in DOS memory.  DOSBox runs at fixed cycles, at which its
VESA frames were never seen corrupt; Bochs with its X display, since its
term display ends Bochs at a direct-colour mode."""
import os
import struct
import subprocess
import unittest

from tools.dospc.bmp import make_bmp
from tests.dos.pctest import BACKEND, LONG_TONE, PCTestCase, Press, Wait, sjis
from tests.dos.screens import dac_ramp
from tests.dos.pctest import setUpModule  # noqa: F401  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

KEY_ENTER = "0x1C0D"
SNAP_WHEN_DRAWN = "TESTDRV pollsnap 36 " + KEY_ENTER
WIDTH, HEIGHT = 640, 480


def index8(x, y):
    return (x + 3 * y + (x >> 5)) & 255


# Blue, green, red, reserved; every component a multiple of 4.
TABLE8 = [((4 * i) & 255, (12 * i + 64) & 0xFC, (255 - 4 * i) & 0xFC, 0) for i in range(256)]


def colour24(x, y):
    return ((x * 5) & 255) << 16 | ((y * 3 + x) & 255) << 8 | ((x ^ y) & 255)


def decoded(path):
    """(width, height, RGB bytes) of the file as ImageMagick decodes it."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, check=True).stdout.split()
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return int(size[0]), int(size[1]), rgb


def expected_rgb(bits):
    out = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if bits == 8:
                b, g, r, _ = TABLE8[index8(x, y)]
            else:
                v = colour24(x, y)
                r, g, b = v >> 16, (v >> 8) & 255, v & 255
            out += bytes((r, g, b))
    return bytes(out)


# The geometries /P is tried on: width, height, bits; and the channels' bits.
GEOMETRIES = {(w, h, b) for w, h in ((640, 480), (800, 600)) for b in (8, 15, 16, 24, 32)} | {(1024, 768, 8)}
CHANNEL_BITS = {15: (5, 5, 5), 16: (5, 6, 5), 24: (8, 8, 8), 32: (8, 8, 8)}


def listed_modes(listing):
    """{(width, height, bits): [numbers]} of the banked graphics modes in
    `TESTDRV vesa`'s list: attributes supported and graphics, a window
    (not linear only); 256 colours packed (model 4), direct colour model 6."""
    modes = {}
    for line in listing.decode().splitlines():
        number, w, h, bits, model, attributes, _ = line.split()
        a = int(attributes, 16)
        packed = int(bits) == 8 and model == "4"
        if a & 0x51 == 0x11 and (packed or model == "6"):
            modes.setdefault((int(w), int(h), int(bits)), []).append(int(number, 16))
    return modes


def mismatches(rgb, w, h, bits):
    """Pixels whose decoded colour is not the picture's (TESTDRV vesa) to
    the screen's precision."""
    wrong = 0
    k = 0
    for y in range(h):
        for x in range(w):
            if bits == 8:
                want = tuple(c << 2 for c in dac_ramp((x + 3 * y + (x >> 5)) & 255))
                got = tuple(rgb[k:k + 3])
            else:
                sizes = CHANNEL_BITS[bits]
                want = tuple(v >> (8 - n) for v, n in zip(((5 * x) & 255, (3 * y + x) & 255, (x ^ y) & 255), sizes))
                got = tuple(c >> (8 - n) for c, n in zip(rgb[k:k + 3], sizes))
            wrong += want != got
            k += 3
    return wrong


class VesaCapture(PCTestCase):
    backends = BACKENDS

    def properties(self):
        return {"dosbox": {"cycles": "fixed 200000"}, "bochs": {"x_display": True}}.get(BACKEND, {})

    def test_command_line_captures_of_the_listed_modes(self):
        """Every mode of the BIOS's list at the geometries, set by geometry
        and captured; the list, read first, says which must be there."""
        box = self.pc(**self.properties())
        for program in ("VSNAP.EXE", "TESTDRV.EXE"):
            box.add_program(program)
        tried = sorted(GEOMETRIES)
        commands = ["TESTDRV vesa"]
        for i, (w, h, bits) in enumerate(tried):
            commands += ["TESTDRV vesa %d %d %d" % (w, h, bits), "TESTDRV dacramp", "VSNAP /P /N%d > NUL" % i]
        commands += ["TESTDRV vesa 1024 768 4", "VSNAP /P /N50 > NUL", "TESTDRV mode 3"]
        result = box.run(commands)
        self.assertEqual(result.codes[0], 0)
        modes = listed_modes(result.outputs[0])
        # DOSBox has no 24-bit mode; QEMU and Bochs have them all.
        self.assertGreaterEqual(len(GEOMETRIES & set(modes)), 9, result.outputs[0])
        for i, geometry in enumerate(tried):
            k = 1 + 3 * i
            with self.subTest(geometry=geometry):
                if geometry not in modes:
                    self.assertEqual(result.codes[k], 2, result.outputs[k])
                    continue
                # One mode a geometry, so that finding by geometry meets each.
                self.assertEqual(len(modes[geometry]), 1, modes[geometry])
                self.assertEqual(result.codes[k:k + 3], [0, 0, 0], result.outputs[k])
                self.assertTrue(result.outputs[k].startswith(b"mode %X " % modes[geometry][0]), result.outputs[k])
                w, h, bits = geometry
                dw, dh, rgb = decoded(result.path("VSNAP%02d.BMP" % i))
                self.assertEqual((dw, dh), (w, h))
                self.assertEqual(mismatches(rgb, w, h, bits), 0)
        # A planar 16-colour mode of 96 KiB a plane, where listed: refused.
        n = 1 + 3 * len(tried)
        if result.codes[n] == 0:
            self.assertEqual(result.codes[n + 1], 1)
            self.assertFalse(os.path.exists(result.path("VSNAP50.BMP")))

    def test_the_installed_copy_captures_vuex_on_vesa_screens(self):
        """With expanded memory, so that the copy's buffer holds a row of
        the direct-colour screen VUEX picks."""
        box = self.pc(**dict(self.properties(), **({"ems": True} if self.on_freedos else {})))
        for program in ("VSNAP.EXE", "VUEX.EXE", "TESTDRV.EXE"):
            box.add_program(program)
        box.add_file("P8.BMP", make_bmp(WIDTH, HEIGHT, 8, index8, table=TABLE8))
        box.add_file("P24.BMP", make_bmp(WIDTH, HEIGHT, 24, colour24))
        commands = ["VSNAP", SNAP_WHEN_DRAWN, "VUEX P8.BMP", SNAP_WHEN_DRAWN, "VUEX P24.BMP", "TESTDRV getmode"]
        result = box.run(commands)
        self.assertIn(sjis("EMS を使用します"), result.outputs[0])
        self.assertEqual((result.codes[2], result.codes[4]), (0, 0), result.outputs)
        self.assertEqual(result.outputs[5], b"mode 03\r\n")
        for i, bits in enumerate((8, 24)):
            with self.subTest(bits=bits):
                path = result.path("VSNAP%02d.BMP" % i)
                with open(path, "rb") as f:
                    header = f.read(66)
                file_bits, compression = struct.unpack_from("<HI", header, 28)
                if bits == 8:
                    self.assertEqual((file_bits, compression), (8, 0))
                    kept = (8, 8, 8)
                elif file_bits == 16 and compression == 0:
                    kept = (5, 5, 5)                        # the plain 16-bit file
                elif file_bits == 16:
                    # A 16-bit screen: its fields' widths, from the masks.
                    self.assertEqual(compression, 3)
                    kept = tuple(bin(m).count("1") for m in struct.unpack_from("<3I", header, 54))
                    self.assertEqual(kept, (5, 6, 5))
                else:
                    self.assertIn(file_bits, (24, 32))      # the screen's own
                    kept = (8, 8, 8)
                w, h, rgb = decoded(path)
                self.assertEqual((w, h), (WIDTH, HEIGHT))
                want = expected_rgb(bits)
                wrong = sum(1 for k in range(0, len(want), 3)
                            if any(g >> (8 - n) != e >> (8 - n) for g, e, n in zip(rgb[k:k + 3], want[k:k + 3], kept)))
                self.assertEqual(wrong, 0, "file of %d bits" % file_bits)


class RealKey(PCTestCase):
    """The installed copy (in DOS memory: a 1,600-byte buffer) and the real
    Shift+PrintScreen while TESTDRV waits for a key in the BIOS, on a
    256-colour and a direct-colour VESA screen found by geometry."""
    backends = ("qemu", "bochs")

    def test_real_key_captures_vesa_screens(self):
        box = self.pc(real_keys=True)
        for program in ("VSNAP.EXE", "TESTDRV.EXE"):
            box.add_program(program)
        screens = [(800, 600, 8), (640, 480, 16)]
        commands = ["VSNAP", "TESTDRV tones"]
        events = []
        for w, h, bits in screens:
            commands += ["TESTDRV vesa %d %d %d" % (w, h, bits), "TESTDRV dacramp", "TESTDRV waitkey bios"]
            events += [Wait("waitkey"), Press("shift-print"), Wait(LONG_TONE), Press("ret")]
        result = box.run(commands + ["TESTDRV mode 3"], events=events)
        self.assertEqual(result.codes[0], 2, result.outputs[0])     # DOS memory
        self.assertEqual(result.codes[1:], [0] * len(commands), result.outputs)
        for i, (w, h, bits) in enumerate(screens):
            with self.subTest(screen=(w, h, bits)):
                self.assertEqual(result.outputs[4 + 3 * i], b"key 1C0D\r\n")
                dw, dh, rgb = decoded(result.path("VSNAP%02d.BMP" % i))
                self.assertEqual((dw, dh), (w, h))
                self.assertEqual(mismatches(rgb, w, h, bits), 0)


if __name__ == "__main__":
    unittest.main()
