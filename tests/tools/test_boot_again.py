"""A FreeDOS PC whose guest does not start the run's commands in time is
booted once more, with a note on standard error; a second boot that does
not come either fails the run, and nothing of the first stays running."""
import contextlib
import io
import shutil
import tempfile
import unittest
from unittest import mock

from tools.dospc import RunFailed, kept, qemu
from tools.dospc import freedos
from tools.dospc.guest import Guest


class StallingPC(qemu.QemuPC):
    """Its first `stalls` boots are a process that never writes anything."""

    def __init__(self, stalls):
        super().__init__()
        self.stalls = stalls
        self.stalled = []

    def _launch(self, boot, hd, b):
        if len(self.stalled) < self.stalls:
            guest = Guest(["sleep", "600"], self.work)
            self.stalled.append(guest.process)
            return guest
        return super()._launch(boot, hd, b)


@unittest.skipIf(qemu.missing(), qemu.missing())
@mock.patch.object(freedos, "BOOT_BOUND", 3)
class BootAgain(unittest.TestCase):
    def setUp(self):
        # The failed run's folder is kept where the test cleans it away.
        folder = tempfile.mkdtemp(prefix="vsnap-kept-")
        self.addCleanup(shutil.rmtree, folder, True)
        patcher = mock.patch.object(kept, "FOLDER", folder)
        patcher.start()
        self.addCleanup(patcher.stop)

    def run_on(self, pc):
        self.addCleanup(pc.cleanup)
        pc.add_program("VSNAP.EXE")
        notes = io.StringIO()
        with contextlib.redirect_stderr(notes):
            try:
                return pc.run(["VSNAP /?"]), notes.getvalue()
            except RunFailed as e:
                return e, notes.getvalue()

    def test_one_stalled_boot_is_booted_again(self):
        pc = StallingPC(stalls=1)
        result, notes = self.run_on(pc)
        self.assertEqual(result.codes, [2])
        self.assertEqual(notes, "note: QEMU+FreeDOS: the guest did not boot within 3 s; booting it again\n")
        self.assertIsNotNone(pc.stalled[0].poll(), "the stalled emulator was ended")

    def test_two_stalled_boots_fail_the_run(self):
        pc = StallingPC(stalls=2)
        result, notes = self.run_on(pc)
        self.assertIsInstance(result, RunFailed)
        self.assertIn("the guest did not boot within 3 s", str(result))
        self.assertEqual(notes.count("booting it again"), 1)
        self.assertEqual([p.poll() is not None for p in pc.stalled], [True, True])


if __name__ == "__main__":
    unittest.main()
