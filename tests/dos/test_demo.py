"""The README's demo runs end to end, in DOSBox, with --qemu on QEMU with
FreeDOS and the real key, and with --bochs on Bochs with FreeDOS: its
capture matches the sample picture, and ImageMagick, an independent
decoder, reads the same picture."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from tests.dos.pctest import BACKEND, ROOT, PCTestCase

sys.path.insert(0, os.path.join(ROOT, "tools"))
import demo  # noqa: E402
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")


class Demo(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def test_demo_leaves_a_capture_that_matches_the_picture(self):
        out = tempfile.mkdtemp(prefix="vsnap-demo-")
        self.addCleanup(shutil.rmtree, out, True)
        run = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "demo.py"), "--out", out] +
                             ([] if BACKEND == "dosbox" else ["--" + BACKEND]),
                             capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("matches the picture pixel for pixel", run.stdout)
        if BACKEND == "qemu":
            self.assertIn("The PC: QEMU with SeaBIOS", run.stdout)
            self.assertIn("pressed the real Shift+PrintScreen", run.stdout)
        if BACKEND == "bochs":
            self.assertIn("The PC: Bochs 2.7 with its own BIOS", run.stdout)
            self.assertIn("A resident helper raised INT 05h", run.stdout)
        if self.on_freedos:
            self.assertIn("* コンベンショナルメモリに常駐します。", run.stdout)
        else:
            self.assertIn("The PC: DOSBox", run.stdout)
            self.assertIn("* EMS を使用します。", run.stdout)
            self.assertIn("* 実行部をＵＭＢに移動して常駐します。", run.stdout)
        for name in ("VSNAP00.BMP", "VSNAP00.png"):
            with self.subTest(name):
                rgb = subprocess.run(["convert", os.path.join(out, name), "-depth", "8", "rgb:-"],
                                     capture_output=True, check=True).stdout
                self.assertEqual(len(rgb), demo.WIDTH * demo.HEIGHT * 3)
                for y in range(0, demo.HEIGHT, 7):
                    for x in range(demo.WIDTH):
                        b, g, r, _ = demo.PALETTE[demo.sample(x, y)]
                        i = 3 * (y * demo.WIDTH + x)
                        self.assertEqual(tuple(rgb[i:i + 3]), (r, g, b), "pixel %d,%d" % (x, y))


if __name__ == "__main__":
    unittest.main()
