"""VSNAP /P captures what TESTDRV drew: every pixel and every colour,
in the 16-colour modes, with a changed palette, a split screen and a
moved start address (the expected images are in screens.py); and what it
does when it cannot: a refused screen, a missing directory, a path too
long, a full floppy disk, a write-protected floppy and a drive without a
disk (DOS's own critical-error prompt, answered Fail), each with exit code
1 and no file left."""
import os
import subprocess
import unittest

from tests.dos.pctest import BACKEND, PCTestCase, sjis
from tools.dospc.disks import KEEP_TEXT
from tests.dos.screens import DEFAULT_ATTR, MODES, check_capture, decode, expected_rows
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")


CAPTURED = sjis("* 画面をキャプチャしました。\n\n")
FAILED = sjis("* 画面のキャプチャに失敗しました。\n")


class Capture(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def capture(self, mode, setup=(), machine="svga_s3", code=0, files=()):
        """VSNAP /P after TESTDRV drew; `code` is /P's expected exit code."""
        box = self.pc(machine=machine, cycles="max")
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        for name, data in files:
            box.add_file(name, data)
        commands = ["TESTDRV mode 0x%X" % mode, "TESTDRV pattern"] + list(setup) + ["VSNAP /P > OUT.TXT"]
        result = box.run(commands)
        self.assertEqual(result.codes, [0] * (len(commands) - 1) + [code])
        with open(box.path("OUT.TXT"), "rb") as f:
            output = f.read()
        return box, output

    def check_image(self, box, mode, **geometry):
        check_capture(self, box.path("VSNAP00.BMP"), mode, **geometry)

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

    def test_refused_screen_creates_nothing(self):
        # Mode 6, the CGA's 640x200 with its rows in two banks, is no
        # screen of the readers: it is refused before the file is created,
        # so an older file of that number keeps its bytes, and without one
        # none appears.
        old = b"older capture " * 1000
        for files in ((("VSNAP00.BMP", old),), ()):
            with self.subTest(older_file=bool(files)):
                box, output = self.capture(0x6, [], code=1, files=files)
                self.assertTrue(output.endswith(FAILED), output)
                if files:
                    with open(box.path("VSNAP00.BMP"), "rb") as f:
                        self.assertEqual(f.read(), old)
                else:
                    self.assertFalse(os.path.exists(box.path("VSNAP00.BMP")))

    def test_missing_directory_path_too_long_and_overwrite(self):
        box = self.pc(cycles="max")
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        box.add_file("VSNAP00.BMP", b"old contents " * 100000)
        long_path = "C:\\" + "L" * 66          # 81 characters with the file name
        result = box.run(["TESTDRV mode 0x12", "TESTDRV pattern", "VSNAP /FC:\\NOWHERE /P > OUT1.TXT",
                          "VSNAP /P > OUT2.TXT", "VSNAP /P > OUT3.TXT", "VSNAP /P /F%s > OUT4.TXT" % long_path])
        # /P: 0 when the file was written, 1 when none was.
        self.assertEqual(result.codes, [0, 0, 1, 0, 0, 1])
        with open(box.path("OUT1.TXT"), "rb") as f:
            self.assertTrue(f.read().endswith(sjis("* ファイル出力パス： C:\\NOWHERE\\VSNAP00.BMP \n") + FAILED))
        self.assertFalse(os.path.exists(box.path("NOWHERE")))
        for name in ("OUT2.TXT", "OUT3.TXT"):
            with open(box.path(name), "rb") as f:
                self.assertTrue(f.read().endswith(CAPTURED))
        with open(box.path("OUT4.TXT"), "rb") as f:
            self.assertTrue(f.read().endswith(sjis("\a* 書き込みファイルのパス名が長すぎます。\n")))
        self.assertEqual(os.path.getsize(box.path("VSNAP00.BMP")), 153718)
        self.check_image(box, 0x12)


class CriticalErrorPrompt(PCTestCase):
    """VSNAP /P puts no critical-error handler of its own in place, so a
    write-protected floppy or a drive without a disk brings DOS's own
    prompt, as with DOS's commands.  TESTDRV answer types Fail (f) once DOS
    waits at the prompt and writes the prompt's two rows to the host."""
    backends = ("qemu", "bochs")
    ERRORS = {
        # drive B:, backend: DOS's words for the error (00h, 0Ch and 02h)
        ("readonly", "qemu"): b"Error writing to drive B: DOS area: write-protection violation attempted",
        ("readonly", "bochs"): b"Error writing to drive B: DOS area: write-protection violation attempted",
        ("empty", "qemu"): b"Error reading from drive B: DOS area: general failure",
        ("empty", "bochs"): b"Error reading from drive B: DOS area: drive not ready",
    }
    PROMPT = b"(A)bort, (I)gnore, (R)etry, (F)ail?"

    def test_fail_gives_exit_code_1_and_no_file(self):
        for drive_b in ("readonly", "empty"):
            with self.subTest(drive_b=drive_b):
                pc = self.pc(drive_b=drive_b)
                pc.add_program("VSNAP.EXE")
                pc.add_program("TESTDRV.EXE")
                result = pc.run(["TESTDRV answer 0x2166", "VSNAP /P /FB:\\"])
                self.assertEqual(result.codes, [0, 1], result.outputs)
                self.assertTrue(result.outputs[1].endswith(sjis("* ファイル出力パス： B:\\VSNAP00.BMP \n") + FAILED),
                                result.outputs[1])
                # One prompt, answered once.
                self.assertEqual(result.log, b"answered\n" + self.ERRORS[drive_b, BACKEND].ljust(80) + b"\n" +
                                 self.PROMPT.ljust(80) + b"\n")
                self.assertFalse([n for n in os.listdir(result.folder) if n.endswith(".BMP")])
                if drive_b == "readonly":
                    self.assertEqual(os.listdir(pc.b_folder), [])


def mtools(*args, image):
    return subprocess.run(list(args[:1]) + ["-i", image] + list(args[1:]), check=True, capture_output=True,
                          env=dict(os.environ, MTOOLS_SKIP_CHECK="1")).stdout


def free_bytes(image):
    listing = mtools("mdir", "::", image=image).decode("ascii")
    return int(listing.strip().splitlines()[-1].split("bytes free")[0].replace(" ", ""))


class FullDisk(PCTestCase):
    """A floppy with FREE bytes left: DOSBox mounts an image of ours as A:
    (imgmount), the FreeDOS PCs have theirs in drive B: (KEEP.TXT and
    FILL.DAT); QEMU's and Bochs's full disk under the real key is in
    test_real_key_faults."""
    backends = ("dosbox", "qemu", "bochs")
    FREE = 61440             # what the 640 x 480 file of 153,718 bytes meets

    def floppy(self, box):
        """A 360 KB FAT floppy image with FREE bytes left after a filler file."""
        image = box.path("FLOPPY.IMG")
        subprocess.run(["mkfs.fat", "-C", "-i", "12345678", image, "360"], check=True, capture_output=True)
        filler = bytes((i * 7 + i // 251) & 0xFF for i in range(free_bytes(image) - self.FREE))
        with open(box.path("FILLER.BIN"), "wb") as f:
            f.write(filler)
        mtools("mcopy", box.path("FILLER.BIN"), "::FILLER.BIN", image=image)
        os.remove(box.path("FILLER.BIN"))
        self.assertEqual(free_bytes(image), self.FREE)
        return image, {"FILLER.BIN": filler}

    def test_full_disk_is_a_failure_and_the_floppy_stays_sound(self):
        if self.on_freedos:
            box = self.pc(drive_b="full", full_free=self.FREE)
            drive, setup = "B", []
        else:
            box = self.pc(cycles="max")
            image, files = self.floppy(box)
            drive, setup = "A", ["imgmount a %s -t floppy" % image]
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        result = box.run(["TESTDRV mode 0x12", "TESTDRV pattern", "VSNAP /P /F%s:\\ > OUT.TXT" % drive], setup=setup)
        if self.on_freedos:
            image = box.b_image
            files = {"KEEP.TXT": KEEP_TEXT, "FILL.DAT": mtools("mcopy", "::FILL.DAT", "-", image=image)}
            self.assertEqual(set(files["FILL.DAT"]), {0x5A})
        self.assertEqual(result.codes, [0, 0, 1])
        with open(box.path("OUT.TXT"), "rb") as f:
            self.assertTrue(f.read().endswith(sjis("* ファイル出力パス： %s:\\VSNAP00.BMP \n" % drive) + FAILED))
        # The partial file is gone, its clusters free again, the files
        # before it read back whole and the file system checks clean.
        listing = mtools("mdir", "-b", "::", image=image).decode("ascii").split()
        self.assertEqual(sorted(listing), sorted("::/" + name for name in files))
        self.assertEqual(free_bytes(image), self.FREE)
        for name, data in files.items():
            self.assertEqual(mtools("mcopy", "::" + name, "-", image=image), data)
        check = subprocess.run(["fsck.fat", "-n", image], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)


if __name__ == "__main__":
    unittest.main()
