"""An installed VSNAP in DOSBox: the five placements, the handlers' gates
(InDOS, critical error, /C), a 386 program interrupted by a capture, and
captures written through the resident copy."""
import os
import re
import unittest

from tests.dos.dosbox import DOS_DIR, DosBoxTestCase, sjis

EMS_LINE = sjis("* EMS を使用します。\n")
UPPER_LINE = sjis("* 実行部をＵＭＢに移動して常駐します。\n")
CONVENTIONAL_LINE = sjis("* コンベンショナルメモリに常駐します。\n")


def image_sizes():
    """The resident image and stub sizes from the build's image report."""
    with open(os.path.join(DOS_DIR, "VSNAP.report")) as f:
        text = f.read()
    image = int(re.search(r"resident image\s+(\d+)", text).group(1))
    stub = int(re.search(r"resident stub\s+(\d+)", text).group(1))
    return image, stub


def capture_code_present():
    image, stub = image_sizes()
    return image - stub > 16


def blocks(output):
    """(header, owner, size, name) of each block that TESTDRV mem listed."""
    found = []
    for m in re.finditer(rb"block (\w{4}) [MZ] owner (\w{4}) size (\w{4}) name (.{8})", output):
        found.append((int(m.group(1), 16), int(m.group(2), 16), int(m.group(3), 16), m.group(4)))
    return found


def free_memory(output):
    low = int(re.search(rb"free conventional (\d+)", output).group(1))
    high = int(re.search(rb"free upper (\d+)", output).group(1))
    return low, high


def vectors(output):
    return dict((int(n, 16), (int(s, 16), int(o, 16))) for n, s, o in re.findall(rb"(\w\w)=(\w{4}):(\w{4})", output))


# Installation completes the output path with the capture code's routine,
# so every test here needs the capture code in the build.
needs_capture_code = unittest.skipUnless(capture_code_present(), "the resident capture code is not in this build")


@needs_capture_code
class Placements(DosBoxTestCase):
    def install(self, ems, umb, options):
        box = self.dosbox(ems=ems, umb=umb)
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        return box.run(["TESTDRV mem", "TESTDRV vectors", "VSNAP " + options, "TESTDRV vectors", "TESTDRV mem",
                        "TESTDRV probe386 3"])

    def test_each_placement(self):
        image, stub = image_sizes()
        whole = (image + 1600 + 256 + 15) // 16 * 16
        cases = [
            # ems, umb, options, lines, exit code, where, paragraphs of upper block or kept block
            (True, True, "", EMS_LINE + UPPER_LINE, 0, "upper", (stub + 15) // 16),
            (True, True, "/L", EMS_LINE + CONVENTIONAL_LINE, 2, "program", (stub + 271) // 16),
            (True, True, "/E", UPPER_LINE, 0, "upper", whole // 16),
            (True, True, "/E /L", CONVENTIONAL_LINE, 2, "program", (whole + 271) // 16),
            (False, False, "", CONVENTIONAL_LINE, 2, "program", (whole + 271) // 16),
        ]
        for ems, umb, options, lines, code, where, paragraphs in cases:
            with self.subTest(ems=ems, umb=umb, options=options):
                result = self.install(ems, umb, options)
                self.assertEqual(result.codes[2], code)
                self.assertTrue(result.outputs[2].endswith(lines), result.outputs[2])
                self.assertNotEqual(vectors(result.outputs[1]), vectors(result.outputs[3]))
                copy = vectors(result.outputs[3])
                self.assertEqual(copy[5][0], copy[8][0])
                self.assertEqual(copy[5][0], copy[0x28][0])
                before_low, before_high = free_memory(result.outputs[0])
                after_low, after_high = free_memory(result.outputs[4])
                named = [b for b in blocks(result.outputs[4]) if b[3] == b"VSNAP   "]
                self.assertEqual(len(named), 1, result.outputs[4])
                header, owner, size, _ = named[0]
                self.assertEqual(size, paragraphs)
                if where == "upper":
                    self.assertEqual(copy[5][0], header + 1)
                    self.assertEqual(owner, header + 1)
                    self.assertGreater(header, 0xA000)
                    self.assertEqual(after_low, before_low, "no conventional memory kept")
                    self.assertEqual(before_high - after_high, paragraphs + 1)
                else:
                    self.assertEqual(copy[5][0], owner + 0x10, "the copy is the program's image")
                    self.assertEqual(after_high, before_high)
                # A 386 program interrupted by the copy gets everything back.
                self.assertEqual(result.codes[5], 0, result.outputs[5])
                self.assertIn(b"registers changed 0000", result.outputs[5])
                if ems:
                    self.assertIn(b"ems mapping kept", result.outputs[5])


@needs_capture_code
class Gates(DosBoxTestCase):
    """Whether the dispatcher ran is seen on the copy's private stack."""

    def run_gate(self, options, flag):
        box = self.dosbox(ems=False, umb=True)
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        return box.run(["VSNAP " + options, "TESTDRV stackfill", "TESTDRV %s 1" % flag, "TESTDRV int5",
                        "TESTDRV wait 4", "TESTDRV stackuse", "TESTDRV %s 0" % flag, "TESTDRV wait 4",
                        "TESTDRV stackuse"])

    def used(self, output):
        return int(re.search(rb"used (\d+)", output).group(1))

    def test_indos_and_critical_error_hold_the_request(self):
        for options, flag, held in [("/E", "indos", True), ("/E", "criterr", True), ("/E /C", "criterr", False),
                                    ("/E /C", "indos", True)]:
            with self.subTest(options=options, flag=flag):
                result = self.run_gate(options, flag)
                self.assertEqual(result.codes[0], 0)
                if held:
                    self.assertEqual(self.used(result.outputs[5]), 0, "no capture while the flag is set")
                else:
                    self.assertGreater(self.used(result.outputs[5]), 0)
                self.assertGreater(self.used(result.outputs[8]), 0, "the request waits and is carried out")

    def test_private_stack_depth(self):
        """Fills the copy's stack, captures once and reports the deepest use."""
        box = self.dosbox(ems=False, umb=True, machine="svga_s3")
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        result = box.run(["VSNAP /E", "TESTDRV mode 0x12", "TESTDRV pattern", "TESTDRV stackfill", "TESTDRV int5",
                          "TESTDRV wait 60", "TESTDRV stackuse", "TESTDRV mode 3"])
        self.assertTrue(os.path.exists(result.path("VSNAP00.BMP")))
        m = re.search(rb"stack (\d+) used (\d+)", result.outputs[6])
        self.assertIsNotNone(m, result.outputs[6])
        size, used = int(m.group(1)), int(m.group(2))
        print("private stack: %d of %d bytes used" % (used, size))
        self.assertGreater(used, 0)
        self.assertLess(used, size, "the capture reached the bottom of its stack")


@needs_capture_code
class Captures(DosBoxTestCase):
    def test_presses_and_numbering(self):
        box = self.dosbox(ems=True, umb=True)
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        result = box.run(["VSNAP", "TESTDRV int5", "TESTDRV int5", "TESTDRV int5", "TESTDRV wait 40",
                          "TESTDRV int5", "TESTDRV wait 40"])
        self.assertEqual(result.codes[0], 0)
        names = sorted(n for n in os.listdir(result.folder) if n.upper().startswith("VSNAP") and n.upper().endswith(".BMP"))
        self.assertEqual([n.upper() for n in names], ["VSNAP00.BMP", "VSNAP01.BMP"])


if __name__ == "__main__":
    unittest.main()
