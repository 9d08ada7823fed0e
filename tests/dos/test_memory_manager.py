"""VSNAP under a real memory manager: JemmEx (EMS 4.0 and upper memory
blocks, V86 mode) on the FreeDOS PCs.  Each placement is installed, takes
the real key while the foreground waits in the BIOS, writes through DOS
and waits in DOS, captures a 386 program that gets everything back, is
suspended, resumed, shown and removed, and leaves
the memory chain, the EMS handles and the vectors as it found them; a
page another program keeps in the frame stays mapped throughout; a
manager without a page frame is not used, and the memory where its first
physical page lies is left alone."""
import os
import re

from tests.dos.pctest import PCTestCase, Press, Wait, sjis
from tests.dos.screens import check_capture
from tests.dos.test_real_key import KEY_ENTER_BIOS, KEY_ENTER_DOS, LONG_TONE, capture, check_records
from tests.dos.test_resident import (CONVENTIONAL_LINE, EMS_LINE, UPPER_LINE, blocks, kept_paragraphs,
                                     needs_capture_code, vectors)
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("qemu", "bochs")

WITH_EMS = dict(ems=True, umb=True)     # JemmEx's defaults: EMS with a frame, upper memory
UPPER_ONLY = dict(umb=True)             # NOEMS


def named_blocks(output):
    """Paragraphs of the blocks named VSNAP below and above A000h."""
    named = [b for b in blocks(output) if b[3] == b"VSNAP   "]
    return [b[2] for b in named if b[0] < 0xA000], [b[2] for b in named if b[0] >= 0xA000]


@needs_capture_code
class Placements(PCTestCase):
    backends = ("qemu", "bochs")

    def use_installed_copy(self, manager, setup, options):
        """The run of one placement: a dict of each step's output and exit
        code by name, and the Result."""
        frame = manager.get("ems", False)
        steps = [("setup %d" % i, command) for i, command in enumerate(setup)] + [
            ("tones", "TESTDRV tones"),
            ("page set", "TESTDRV emspage set" if frame else None),
            ("mem before", "TESTDRV mem"), ("ems before", "TESTDRV emsinfo"), ("vectors before", "TESTDRV vectors"),
            ("install", "VSNAP " + options),
            ("mem installed", "TESTDRV mem"), ("page installed", "TESTDRV emspage check" if frame else None),
            ("mode", "TESTDRV mode 0x12"), ("pattern", "TESTDRV pattern"),
            ("bios wait", "TESTDRV waitkey bios"), ("dos writes", "TESTDRV writeuntil W.DAT"),
            ("suspend", "VSNAP /S"), ("suspended", "TESTDRV waitkey bios"),
            ("resume", "VSNAP /K"), ("dos wait", "TESTDRV waitkey dos"), ("probe", "TESTDRV probe386 3"),
            ("text", "TESTDRV mode 3"), ("status", "VSNAP /A"), ("remove", "VSNAP /R"),
            ("vectors after", "TESTDRV vectors"), ("mem after", "TESTDRV mem"), ("ems after", "TESTDRV emsinfo"),
            ("page after", "TESTDRV emspage check" if frame else None),
        ]
        steps = [(name, command) for name, command in steps if command]
        pc = self.pc(real_keys=True, **manager)
        pc.add_program("VSNAP.EXE")
        pc.add_program("TESTDRV.EXE")
        events = ([Wait("waitkey")] + capture(Press("ret")) + [Wait("writing")] + capture(Press("ret")) +
                  [Wait("waitkey"), Press("shift-print"), Press("ret")] +
                  [Wait("waitkey")] + capture(Press("ret")))
        result = pc.run([command for _, command in steps], events=events)
        out = dict((name, (result.outputs[i], result.codes[i])) for i, (name, _) in enumerate(steps))
        return out, result

    def test_each_placement(self):
        kept = kept_paragraphs()
        shape_upper = ["TESTDRV umbleave %d" % (kept["whole"] - 1)]
        cases = [
            # placement, manager, setup, options, lines, exit code,
            # paragraphs of the blocks kept in conventional memory, in upper memory
            ("EMS, stub in upper block", WITH_EMS, [], "", EMS_LINE + UPPER_LINE, 0, [], [kept["stub"]]),
            ("EMS, stub in program block, /L", WITH_EMS, [], "/L", EMS_LINE + CONVENTIONAL_LINE, 2,
             [kept["stub kept"]], []),
            ("whole image in upper block, /E", WITH_EMS, [], "/E", UPPER_LINE, 0, [], [kept["whole"]]),
            ("image in program block, buffer and stack in upper block, NOEMS", UPPER_ONLY, shape_upper, "",
             CONVENTIONAL_LINE, 2, [kept["image kept"]], [kept["buffer"]]),
            ("everything in program block, /E /L", WITH_EMS, [], "/E /L", CONVENTIONAL_LINE, 2,
             [kept["whole kept"]], []),
        ]
        for placement, manager, setup, options, lines, code, low_blocks, high_blocks in cases:
            with self.subTest(placement):
                out, result = self.use_installed_copy(manager, setup, options)
                self.assertEqual(out["install"][1], code, out["install"][0])
                self.assertTrue(out["install"][0].endswith(lines), out["install"][0])
                failed = [(name, o) for name, (o, c) in out.items() if name != "install" and c != 0]
                self.assertFalse(failed, "steps that did not end with exit code 0")

                low, high = named_blocks(out["mem installed"][0])
                self.assertEqual((low, high), (low_blocks, high_blocks), out["mem installed"][0])
                print("%s: conventional %s, upper %s paragraphs" % (
                    placement, "+".join(map(str, low)) or "0", "+".join(map(str, high)) or "0"))

                # Four captures: waiting in the BIOS, during DOS writes,
                # after resuming while waiting in DOS, and of a 386 program
                # that gets its registers and EMS mapping back; none
                # suspended.
                self.assertEqual(out["bios wait"][0], KEY_ENTER_BIOS)
                self.assertEqual(out["suspended"][0], KEY_ENTER_BIOS)
                self.assertEqual(out["dos wait"][0], KEY_ENTER_DOS)
                records = int(re.match(rb"records (\d+)\r\n$", out["dos writes"][0]).group(1))
                check_records(self, result.read("W.DAT"), records)
                self.assertIn(b"registers changed 0000", out["probe"][0])
                if manager.get("ems"):
                    self.assertIn(b"ems mapping kept", out["probe"][0])
                self.assertEqual(len(re.findall(LONG_TONE, result.log)), 4)
                names = sorted(n for n in os.listdir(result.folder) if n.upper().endswith(".BMP"))
                self.assertEqual(names, ["VSNAP%02d.BMP" % n for n in range(4)])
                for name in names:
                    check_capture(self, result.path(name), 0x12)
                self.assertIn(sjis("* ファイル出力番号： 04 \n"), out["status"][0])

                # Removed, it leaves everything as it found it.
                self.assertEqual(vectors(out["vectors after"][0]), vectors(out["vectors before"][0]))
                self.assertEqual(out["mem after"][0], out["mem before"][0])
                self.assertEqual(out["ems after"][0], out["ems before"][0])
                if manager.get("ems"):
                    self.assertIn(b"page kept", out["page installed"][0])
                    self.assertIn(b"page kept", out["page after"][0])


@needs_capture_code
class WithoutPageFrame(PCTestCase):
    backends = ("qemu", "bochs")

    def test_installs_without_ems_and_leaves_the_frameless_pages_memory_alone(self):
        """JemmEx FRAME=NONE: its physical page 0 lies over conventional
        memory at 4000h, where a program's bytes stay through installation
        and removal."""
        pc = self.pc(ems=True, umb=True, ems_frame=False)
        pc.add_program("VSNAP.EXE")
        pc.add_program("TESTDRV.EXE")
        commands = ["TESTDRV lowkeep set", "TESTDRV mem", "TESTDRV emsinfo", "VSNAP", "TESTDRV lowkeep check",
                    "VSNAP /R", "TESTDRV lowkeep check", "TESTDRV mem", "TESTDRV emsinfo"]
        result = pc.run(commands)
        out, codes = result.outputs, result.codes
        self.assertEqual(codes, [0] * len(commands), out)
        self.assertTrue(out[3].endswith(UPPER_LINE), out[3])
        self.assertNotIn(EMS_LINE, out[3])
        self.assertIn(b"kept, 0 bytes changed", out[4])
        self.assertIn(b"kept, 0 bytes changed", out[6])
        self.assertEqual(out[7], out[1])
        self.assertEqual(out[8], out[2])


if __name__ == "__main__":
    import unittest
    unittest.main()
