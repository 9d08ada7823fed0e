"""The release: the zip is a FreeDOS package (APPINFO, BIN, DOC) and the
floppy image holds the programs, both texts and the MIT licence at its
root; DOSBox runs the
programs from the mounted floppy, and FreeDOS runs BIN\\VSNAP.EXE from the
package unpacked onto its own floppy."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

from tests.dos.pctest import BUILD, ROOT, PCTestCase, sjis
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

CONTENTS = ["VSNAP.EXE", "VUEX.EXE", "READ.ME", "README.TXT", "LICENSE.TXT"]
PACKAGE = ["APPINFO/VSNAP.LSM", "BIN/VSNAP.EXE", "BIN/VUEX.EXE", "DOC/VSNAP/READ.ME", "DOC/VSNAP/README.TXT",
           "DOC/VSNAP/LICENSE.TXT"]


def licence_text():
    """LICENSE as the release carries it: CR LF line ends."""
    with open(os.path.join(ROOT, "LICENSE"), "rb") as f:
        return f.read().replace(b"\n", b"\r\n")


class Release(PCTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.out = tempfile.mkdtemp(prefix="vsnap-dist-")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_dist.py"), BUILD, cls.out], check=True,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def test_zip_is_a_freedos_package_with_dos_line_ends(self):
        with zipfile.ZipFile(os.path.join(self.out, "vsnap.zip")) as z:
            self.assertEqual(sorted(z.namelist()), sorted(PACKAGE))
            for name in ("VSNAP.EXE", "VUEX.EXE"):
                with open(os.path.join(BUILD, "dos", name), "rb") as f:
                    self.assertEqual(z.read("BIN/" + name), f.read())
            for text in ("APPINFO/VSNAP.LSM", "DOC/VSNAP/READ.ME", "DOC/VSNAP/README.TXT", "DOC/VSNAP/LICENSE.TXT"):
                data = z.read(text)
                self.assertNotIn(b"\n", data.replace(b"\r\n", b""), text + " has a bare line feed")
            # Both texts name the licence that DOC\VSNAP\LICENSE.TXT holds.
            self.assertIn("MIT", z.read("DOC/VSNAP/READ.ME").decode("cp932"))
            self.assertIn("MIT licence", z.read("DOC/VSNAP/README.TXT").decode("ascii"))
            self.assertEqual(z.read("DOC/VSNAP/LICENSE.TXT"), licence_text())
            self.assertRegex(licence_text(), rb"^MIT License\r\n\r\nCopyright \(c\) \d{4} Torvanelworks\r\n")
            lsm = z.read("APPINFO/VSNAP.LSM").decode("ascii").split("\r\n")
            self.assertEqual((lsm[0], lsm[-2:]), ("Begin3", ["End", ""]))
            fields = dict(line.split(":", 1) for line in lsm[1:-2])
            for field in ("Title", "Version", "Entered-date", "Description", "Keywords", "Author",
                          "Maintained-by", "Platforms", "Copying-policy"):
                self.assertTrue(fields.get(field, "").strip(), field)
            self.assertEqual(fields["Title"].strip(), "VSNAP")
            self.assertEqual(fields["Copying-policy"].strip(), "MIT")

    def test_dosbox_runs_both_programs_from_the_floppy(self):
        box = self.pc()
        with open(os.path.join(self.out, "vsnap.img"), "rb") as f:
            box.add_file("VSNAP.IMG", f.read())
        self.assertEqual(os.path.getsize(box.path("VSNAP.IMG")), 1474560)
        listing = subprocess.run(["mdir", "-b", "-i", box.path("VSNAP.IMG"), "::"], check=True, capture_output=True,
                                 env=dict(os.environ, MTOOLS_SKIP_CHECK="1")).stdout.decode("ascii")
        self.assertEqual(sorted(line.rsplit("/", 1)[-1] for line in listing.split()), sorted(CONTENTS))
        result = box.run(["A:\\VSNAP /?", "A:\\VUEX", "dir A:", "type A:\\LICENSE.TXT"],
                         setup=["imgmount a C:\\VSNAP.IMG -t floppy"])
        self.assertIn(b"Torvanelworks VSNAP Ver 0.6", result.outputs[0])
        self.assertEqual(result.codes[0], 2)
        self.assertIn(b"Torvanelworks VUEX Ver 0.6", result.outputs[1])
        for name in (b"VSNAP", b"VUEX", b"READ", b"README", b"LICENSE"):
            self.assertIn(name, result.outputs[2])
        self.assertEqual(result.outputs[3], licence_text())


class ReleaseOnFreeDos(PCTestCase):
    backends = ("qemu", "bochs")

    def test_package_unpacked_onto_the_freedos_floppy_runs(self):
        out = tempfile.mkdtemp(prefix="vsnap-dist-")
        self.addCleanup(shutil.rmtree, out, True)
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_dist.py"), BUILD, out], check=True,
                       stdout=subprocess.DEVNULL)
        pc = self.pc()
        with zipfile.ZipFile(os.path.join(out, "vsnap.zip")) as z:
            for name in z.namelist():
                pc.add_floppy_file(name.replace("/", "\\"), z.read(name))
        result = pc.run(["A:\\BIN\\VSNAP.EXE /?", "A:\\BIN\\VUEX.EXE", "dir A:\\BIN", "dir A:\\DOC\\VSNAP",
                         "type A:\\APPINFO\\VSNAP.LSM"])
        self.assertEqual(result.codes[0], 2)
        self.assertTrue(result.outputs[0].startswith(b"*                      Torvanelworks VSNAP Ver 0.6\r\n"))
        self.assertIn(sjis("* /P     コマンドラインから画面をピクチャ \n"), result.outputs[0])
        self.assertEqual(result.codes[1], 1)
        self.assertIn(b"Torvanelworks VUEX Ver 0.6", result.outputs[1])
        for name in (b"VSNAP    EXE", b"VUEX     EXE"):
            self.assertIn(name, result.outputs[2])
        for name in (b"READ     ME", b"README   TXT", b"LICENSE  TXT"):
            self.assertIn(name, result.outputs[3])
        self.assertIn(b"Title:          VSNAP", result.outputs[4])


if __name__ == "__main__":
    unittest.main()
