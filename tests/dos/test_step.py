"""Every unsafe moment for a capture, found by stepping (TESTDRV step):
with a capture requested and the timer masked, a DOS file write and read,
a BIOS sector read, a video BIOS call and (FreeDOS) DOS's absolute read
are single-stepped, and a timer tick is raised at each moment where DOS
runs on its own stack, InDOS is set, or a BIOS disk or video call is in
progress.  The request must wait through all of them, every call must
come back right, and then one right capture must follow.

FreeDOS ends INT 21h with two instructions on its own stack with InDOS
already clear (the "dos-stack" moments), and runs INT 25h on that stack
without InDOS.  DOSBox's DOS and BIOS are internal: each call is one
callback instruction, so it has no DOS moments, and one moment inside each
BIOS call (the IRET after the callback); INT 13h on a mounted folder is
its success without data, and it has no INT 25h of a drive with sectors."""
import os
import re

from tests.dos.pctest import PCTestCase
from tests.dos.screens import check_capture
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

KINDS = ("dos-stack", "indos", "disk-bios", "video-bios")


def counts(output):
    return dict((k, int(re.search(rb"^%s (\d+)\r$" % k.encode(), output, re.M).group(1))) for k in KINDS)


class SteppedCalls(PCTestCase):
    backends = BACKENDS

    def test_no_capture_at_an_unsafe_moment_then_one_capture(self):
        if self.on_freedos:
            # The stepped disk calls go to drive B:, a floppy (BIOS drive 1),
            # away from drive C:, where the run keeps its output files open.
            pc = self.pc(drive_b="full")
            step = "TESTDRV step B:\\STEP.DAT 1 B"
        else:
            pc = self.pc()
            step = "TESTDRV step STEP.DAT 0x80"
        pc.add_program("VSNAP.EXE")
        pc.add_program("TESTDRV.EXE")
        result = pc.run(["VSNAP", "TESTDRV mode 0x12", "TESTDRV pattern", step, "TESTDRV mode 3"])
        out, codes = result.outputs, result.codes
        self.assertEqual(codes[1:], [0] * 4, out)
        seen = counts(out[3])
        if self.on_freedos:
            self.assertGreater(seen["dos-stack"], 0, out[3])
            self.assertGreater(seen["indos"], 0, out[3])
        else:
            self.assertEqual((seen["dos-stack"], seen["indos"]), (0, 0), out[3])
        self.assertGreater(seen["disk-bios"], 0, out[3])
        self.assertGreater(seen["video-bios"], 0, out[3])
        names = sorted(n for n in os.listdir(result.folder) if n.endswith(".BMP"))
        self.assertEqual(names, ["VSNAP00.BMP"])
        check_capture(self, result.path("VSNAP00.BMP"), 0x12)
        with open(os.path.join(pc.b_folder if self.on_freedos else result.folder, "STEP.DAT"), "rb") as f:
            self.assertEqual(f.read(), bytes((i * 7 + (i >> 8) + 1) & 0xFF for i in range(512)))
