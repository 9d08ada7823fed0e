"""VUEX under DOS over the public BMP suite (../shared/bmpsuite/suite.tgz,
unpacked at run time): every file is rejected with the message and exit
code 1, or shown and text mode 3 set back; what is shown is read back at
VUEX's key wait by TESTDRV's resident screen shot (through the VESA
window and its banks, from A000h in mode 13h, plane by plane in the
16-colour modes) and compared with ImageMagick's decoding of the file, to
the precision of the screen and of the file's colour channels.  Every g/
file is shown that way; q/ files where ImageMagick reads them; b/ files
only shown or rejected cleanly.  DOSBox runs at fixed cycles (200000), at
which its VESA frames were never seen corrupt; Bochs with its X display
(its term display ends Bochs at a direct-colour mode)."""
import os
import shutil
import struct
import subprocess
import tarfile
import tempfile
import unittest

from tests.dos.pctest import BACKEND, ROOT, PCTestCase
from tests.dos.pctest import setUpModule  # noqa: F401  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

SUITE = os.environ.get("VSNAP_BMPSUITE") or os.path.join(ROOT, "..", "shared", "bmpsuite", "suite.tgz")
REJECTED = b"\a* Not Sopported File Format !! \r\n"
# ImageMagick reads the 64-byte OS/2 2.x header's colour table otherwise
# than the format says (see tests/host/vuex_bmpsuite_test.cpp).
IMAGEMAGICK_DIFFERS = {"q/pal8os2v2.bmp", "q/pal8os2v2-sz.bmp"}
SHOT_W, SHOT_H = 320, 200   # every screen holds this much


def imagemagick(path):
    """(width, height, RGB bytes) as ImageMagick decodes the file, or None."""
    try:
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, check=True).stdout.split()
        rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    except (subprocess.CalledProcessError, FileNotFoundError):
        return None
    w, h = int(size[0]), int(size[1])
    return (w, h, rgb) if len(rgb) == w * h * 3 else None


def channel_bits(data):
    """Bits of red, green and blue in a 16- or 32-bit file, else 8 each."""
    if len(data) < 66:
        return (8, 8, 8)
    bits, compression = struct.unpack_from("<HI", data, 28)
    if bits not in (16, 32):
        return (8, 8, 8)
    if compression == 3:
        masks = struct.unpack_from("<III", data, 54)
    else:
        masks = (0x7C00, 0x3E0, 0x1F) if bits == 16 else (0xFF0000, 0xFF00, 0xFF)
    return tuple(bin(m).count("1") for m in masks)


def shot_pixels(shot):
    """The shot's pixels as (r, g, b, bits) rows: 8-bit components and the
    bits the screen has of each."""
    assert shot[:4] == b"SHOT", shot[:4]
    mode, bits = struct.unpack_from("<HB", shot, 4)
    fields = shot[7:13]
    w, h = struct.unpack_from("<HH", shot, 15)
    dac = shot[19:19 + 768]
    at = 19 + 768
    rows = []
    if bits == 4:
        attributes = shot[at:at + 16]
        at += 16
        n = (w + 7) // 8
        for y in range(h):
            planes = [shot[at + p * n:at + (p + 1) * n] for p in range(4)]
            at += 4 * n
            row = []
            for x in range(w):
                v = sum(((planes[p][x // 8] >> (7 - x % 8)) & 1) << p for p in range(4))
                d = attributes[v] * 3
                row.append((dac[d] << 2, dac[d + 1] << 2, dac[d + 2] << 2, 6))
            rows.append(row)
        return mode, rows
    size = (bits + 7) // 8
    for y in range(h):
        row = []
        for x in range(w):
            p = int.from_bytes(shot[at:at + size], "little")
            at += size
            if bits == 8:
                row.append((dac[3 * p] << 2, dac[3 * p + 1] << 2, dac[3 * p + 2] << 2, 6))
            else:
                cs = []
                for c in range(3):
                    n, pos = fields[2 * c], fields[2 * c + 1]
                    cs.append(((p >> pos) & ((1 << n) - 1)) << (8 - n))
                row.append((cs[0], cs[1], cs[2], min(fields[0], fields[2], fields[4])))
        rows.append(row)
    return mode, rows


class ViewerSuite(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def setUp(self):
        if not os.path.isfile(SUITE):
            self.skipTest("BMP suite not found at %s" % SUITE)
        if shutil.which("convert") is None:
            self.skipTest("ImageMagick not found")
        self.folder = tempfile.mkdtemp(prefix="vuex-suite-")
        self.addCleanup(shutil.rmtree, self.folder)
        with tarfile.open(SUITE) as t:
            t.extractall(self.folder)

    def run_folder(self, sub):
        names = sorted(n for n in os.listdir(os.path.join(self.folder, sub)) if n.endswith(".bmp"))
        # DOSBox at fixed cycles; Bochs with the X display, since its term
        # display cannot show the direct-colour modes.
        properties = {"dosbox": {"cycles": "fixed 200000"}, "bochs": {"x_display": True}}.get(BACKEND, {})
        pc = self.pc(**properties)
        pc.add_program("VUEX.EXE")
        pc.add_program("TESTDRV.EXE")
        commands = ["TESTDRV shots"]
        for i, name in enumerate(names):
            with open(os.path.join(self.folder, sub, name), "rb") as f:
                pc.add_file("F%02d.BMP" % i, f.read())
            commands += ["TESTDRV shot S%02d.SHT %d %d" % (i, SHOT_W, SHOT_H), "VUEX F%02d.BMP" % i, "TESTDRV getmode"]
        result = pc.run(commands)
        self.assertEqual(result.codes[0], 0)
        shown = 0
        for i, name in enumerate(names):
            key = "%s/%s" % (sub, name)
            with self.subTest(key):
                code, output = result.codes[3 * i + 2], result.outputs[3 * i + 2]
                self.assertEqual(result.outputs[3 * i + 3], b"mode 03\r\n")
                if code != 0:
                    self.assertEqual((code, output), (1, REJECTED))
                    self.assertNotEqual(sub, "g", "a good file rejected")
                    continue
                self.assertEqual(output, b"")
                shown += 1
                if sub == "b" or key in IMAGEMAGICK_DIFFERS:
                    continue
                path = os.path.join(self.folder, sub, name)
                decoded = imagemagick(path)
                if decoded is None:
                    self.assertNotEqual(sub, "g", "ImageMagick does not read a good file")
                    continue
                iw, ih, rgb = decoded
                with open(path, "rb") as f:
                    file_bits = channel_bits(f.read())
                mode, rows = shot_pixels(result.read("S%02d.SHT" % i))
                wrong = []
                for y in range(min(ih, SHOT_H)):
                    for x in range(min(iw, SHOT_W)):
                        r, g, b, bits = rows[y][x]
                        want = rgb[3 * (y * iw + x):3 * (y * iw + x) + 3]
                        for c, got in enumerate((r, g, b)):
                            if abs(got - want[c]) > 256 >> min(bits, file_bits[c]):
                                wrong.append((x, y, c, got, want[c]))
                                break
                    if len(wrong) > 3:
                        break
                self.assertEqual(wrong, [], "mode %X" % mode)
        return shown

    def test_good_files(self):
        self.run_folder("g")

    def test_questionable_files(self):
        self.run_folder("q")

    def test_bad_files(self):
        self.run_folder("b")


if __name__ == "__main__":
    unittest.main()
