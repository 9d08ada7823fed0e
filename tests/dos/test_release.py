"""The release: the zip and the floppy image hold the programs and both
texts, and DOSBox runs the programs from the mounted floppy."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

from tests.dos.pctest import BUILD, ROOT, PCTestCase
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu")

CONTENTS = ["VSNAP.EXE", "VUEX.EXE", "READ.ME", "README.TXT"]


class Release(PCTestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="vsnap-dist-")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_dist.py"), BUILD, cls.out], check=True,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def test_zip_holds_programs_and_texts_with_dos_line_ends(self):
        with zipfile.ZipFile(os.path.join(self.out, "vsnap.zip")) as z:
            self.assertEqual(sorted(z.namelist()), sorted(CONTENTS))
            with open(os.path.join(BUILD, "dos", "VSNAP.EXE"), "rb") as f:
                self.assertEqual(z.read("VSNAP.EXE"), f.read())
            for text in ("READ.ME", "README.TXT"):
                data = z.read(text)
                self.assertNotIn(b"\n", data.replace(b"\r\n", b""), text + " has a bare line feed")
            z.read("READ.ME").decode("cp932")
            z.read("README.TXT").decode("ascii")

    def test_dosbox_runs_both_programs_from_the_floppy(self):
        box = self.pc()
        with open(os.path.join(self.out, "vsnap.img"), "rb") as f:
            box.add_file("VSNAP.IMG", f.read())
        self.assertEqual(os.path.getsize(box.path("VSNAP.IMG")), 1474560)
        result = box.run(["A:\\VSNAP /?", "A:\\VUEX", "dir A:"],
                         setup=["imgmount a C:\\VSNAP.IMG -t floppy"])
        self.assertIn(b"Torvanelworks VSNAP Ver 0.6", result.outputs[0])
        self.assertEqual(result.codes[0], 2)
        self.assertIn(b"Torvanelworks VUEX Ver 0.6", result.outputs[1])
        for name in (b"VSNAP", b"VUEX", b"READ", b"README"):
            self.assertIn(name, result.outputs[2])


if __name__ == "__main__":
    unittest.main()
