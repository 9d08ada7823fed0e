"""An installed VSNAP in DOSBox: the five placements, the handlers' gates
(InDOS, critical error, /C), a 386 program interrupted by a capture, and
captures written through the resident copy."""
import os
import re
import unittest

from tests.dos.pctest import DOS_DIR, ROOT, PCTestCase, sjis
from tests.dos.screens import check_capture
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox",)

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


def kept_paragraphs():
    """What each placement keeps, in paragraphs, from the build's layout:
    a block of its own holds its bytes rounded up; a program block cut by
    DOS 31h counts the 256-byte prefix and then the image's bytes."""
    image, stub = image_sizes()
    with open(os.path.join(ROOT, "capture", "install_sizes.h")) as f:
        text = f.read()
    buffer, stack = (int(re.search(r"%s = (\d+);" % name, text).group(1))
                     for name in ("line_buffer_bytes", "private_stack_bytes"))
    whole = (image + buffer + stack + 15) // 16 * 16
    return {
        "stub": (stub + 15) // 16,
        "stub kept": (stub + 271) // 16,
        "whole": whole // 16,
        "whole kept": (whole + 271) // 16,
        "image kept": (image + 271) // 16,
        "buffer": (buffer + stack + 15) // 16,
    }


@needs_capture_code
class Placements(PCTestCase):
    def install(self, ems, umb, setup, options):
        box = self.pc(ems=ems, umb=umb)
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        commands = list(setup) + [
            "TESTDRV mem", "TESTDRV vectors", "VSNAP " + options, "TESTDRV vectors", "TESTDRV mem",
            "TESTDRV mode 0x12", "TESTDRV pattern", "TESTDRV int5", "TESTDRV wait 60", "TESTDRV mode 3",
            "TESTDRV probe386 3"]
        result = box.run(commands)
        self.assertEqual(result.codes[:len(setup)], [0] * len(setup), result.outputs[:len(setup)])
        self.assertEqual(result.codes[len(setup) + 5:len(setup) + 10], [0] * 5)
        return result, result.outputs[len(setup):], result.codes[len(setup):]

    def test_each_placement(self):
        kept = kept_paragraphs()
        # An upper block too small for the whole image by one paragraph,
        # but large enough for line buffer and stack.
        shape_upper = ["TESTDRV umbleave %d" % (kept["whole"] - 1)]
        cases = [
            # placement, ems, umb, setup, options, lines, exit code,
            # paragraphs of the blocks kept in conventional memory, in upper memory
            ("EMS, stub in upper block", True, True, [], "", EMS_LINE + UPPER_LINE, 0, [], [kept["stub"]]),
            ("EMS, stub in program block", True, True, [], "/L", EMS_LINE + CONVENTIONAL_LINE, 2,
             [kept["stub kept"]], []),
            ("whole image in upper block", True, True, [], "/E", UPPER_LINE, 0, [], [kept["whole"]]),
            ("image in program block, buffer and stack in upper block", False, True, shape_upper, "",
             CONVENTIONAL_LINE, 2, [kept["image kept"]], [kept["buffer"]]),
            ("everything in program block, /E /L", True, True, [], "/E /L", CONVENTIONAL_LINE, 2,
             [kept["whole kept"]], []),
            ("everything in program block, neither EMS nor UMB", False, False, [], "", CONVENTIONAL_LINE, 2,
             [kept["whole kept"]], []),
        ]
        for placement, ems, umb, setup, options, lines, code, low_blocks, high_blocks in cases:
            with self.subTest(placement):
                result, outputs, codes = self.install(ems, umb, setup, options)
                self.assertEqual(codes[2], code)
                self.assertTrue(outputs[2].endswith(lines), outputs[2])
                self.assertNotEqual(vectors(outputs[1]), vectors(outputs[3]))
                copy = vectors(outputs[3])
                for n in (8, 0x10, 0x13, 0x28):
                    self.assertEqual(copy[5][0], copy[n][0], "INT %02Xh" % n)

                # The blocks that bear the instance name, and nothing else
                # kept: the free memory shrank by exactly them and their
                # headers (the environment was given back).
                named = [b for b in blocks(outputs[4]) if b[3] == b"VSNAP   "]
                low = [b for b in named if b[0] < 0xA000]
                high = [b for b in named if b[0] >= 0xA000]
                self.assertEqual([b[2] for b in low], low_blocks, outputs[4])
                self.assertEqual([b[2] for b in high], high_blocks, outputs[4])
                before_low, before_high = free_memory(outputs[0])
                after_low, after_high = free_memory(outputs[4])
                self.assertEqual(before_low - after_low, sum(n + 1 for n in low_blocks))
                self.assertEqual(before_high - after_high, sum(n + 1 for n in high_blocks))
                for header, owner, _, _ in named:
                    self.assertEqual(owner, header + 1, "a block of its own or the program's block")
                if low:
                    self.assertEqual(copy[5][0], low[0][1] + 0x10, "the copy is the program's image")
                else:
                    self.assertEqual(copy[5][0], high[0][0] + 1)
                print("%s: conventional %s, upper %s paragraphs" % (
                    placement, "+".join(str(n) for n in low_blocks) or "0",
                    "+".join(str(n) for n in high_blocks) or "0"))

                # The copy captures the screen TESTDRV drew.
                check_capture(self, result.path("VSNAP00.BMP"), 0x12)
                # A 386 program interrupted by the copy gets everything back.
                self.assertEqual(codes[10], 0, outputs[10])
                self.assertIn(b"registers changed 0000", outputs[10])
                if ems:
                    self.assertIn(b"ems mapping kept", outputs[10])


@needs_capture_code
class Gates(PCTestCase):
    """Whether the dispatcher ran is seen on the copy's private stack."""

    def run_gate(self, options, flag):
        box = self.pc(ems=False, umb=True)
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
        box = self.pc(ems=False, umb=True, machine="svga_s3")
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
class Captures(PCTestCase):
    def test_presses_and_numbering(self):
        box = self.pc(ems=True, umb=True)
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        result = box.run(["VSNAP", "TESTDRV int5", "TESTDRV int5", "TESTDRV int5", "TESTDRV wait 40",
                          "TESTDRV int5", "TESTDRV wait 40"])
        self.assertEqual(result.codes[0], 0)
        names = sorted(n for n in os.listdir(result.folder) if n.upper().startswith("VSNAP") and n.upper().endswith(".BMP"))
        self.assertEqual([n.upper() for n in names], ["VSNAP00.BMP", "VSNAP01.BMP"])


if __name__ == "__main__":
    unittest.main()
