"""A FreeDOS PC's run that goes wrong ends as soon as it shows, with a
failure that says why and names the copy of the run's folder it keeps:
Bochs's CPU reporting an error in its log, a log grown past its limit
(the copy keeps the log's head), a guest that does not end after its
last event.  The emulator is a stand-in that writes what Bochs would and
then sleeps far past the run's limit."""
import os
import re
import shutil
import tempfile
import unittest
from unittest import mock

from tools.dospc import RunFailed, Wait, bochs, kept
from tools.dospc.guest import BOOT_MARK, Guest

CPU_ERROR = b"00096618811e[CPU0  ] RET_Op32: offset outside of CS limits\n"
HARMLESS = b"00000000000i[CPU0  ] CPU is in real mode (active)\n"


class StandInPC(bochs.BochsPC):
    """Its emulator writes BOOT_MARK and "ready", appends `log` to
    bochs.log, and sleeps."""

    def __init__(self, log, **properties):
        super().__init__(**properties)
        self.log = log

    def _launch(self, boot, hd, b):
        with open(os.path.join(self.work, "bochs.log"), "wb") as f:
            f.write(HARMLESS)
        with open(os.path.join(self.work, "more.log"), "wb") as f:
            f.write(self.log)
        script = "printf '%s\\nready\\n'; sleep 1; cat more.log >> bochs.log; exec sleep 600" % (
            BOOT_MARK.decode().strip())
        guest = Guest(["sh", "-c", script], self.work)
        guest.watch = bochs.LogWatch(os.path.join(self.work, "bochs.log"))
        return guest


@unittest.skipIf(bochs.missing(), bochs.missing())
class FailedRuns(unittest.TestCase):
    def setUp(self):
        self.kept_in = tempfile.mkdtemp(prefix="vsnap-kept-")
        self.addCleanup(shutil.rmtree, self.kept_in, True)
        patcher = mock.patch.object(kept, "FOLDER", self.kept_in)
        patcher.start()
        self.addCleanup(patcher.stop)

    def fail_run(self, log, events=(), **properties):
        pc = StandInPC(log, timeout=20, **properties)
        self.addCleanup(pc.cleanup)
        with self.assertRaises(RunFailed) as caught:
            pc.run(["VSNAP"], events=list(events))
        message = str(caught.exception)
        folder = re.search(r"the run's folder is kept in (\S+)", message).group(1)
        return message, folder

    def test_a_wrong_run_fails_with_its_reason_and_keeps_its_folder(self):
        cases = [
            ("CPU error", CPU_ERROR * 3, {}, [], "Bochs's CPU went wrong:\n" + CPU_ERROR.decode().strip()),
            ("log too long", HARMLESS * 4000, {}, [], "Bochs's log grew past 97 KB"),
            ("no end after the last event", b"", {"after_events": 2}, [Wait("ready")],
             "the run did not end within 2 s of its last event"),
        ]
        for name, log, properties, events, reason in cases:
            with self.subTest(name), mock.patch.object(bochs, "LOG_LIMIT", 100000), \
                    mock.patch.object(kept, "LOG_HEAD", 50000):
                message, folder = self.fail_run(log, events, **properties)
                self.assertIn(reason, message)
                self.assertNotIn("within its limit", message)
                self.assertEqual(os.path.dirname(folder), self.kept_in)
                self.assertTrue(os.path.exists(os.path.join(folder, "c.img")), os.listdir(folder))
                with open(os.path.join(folder, "bochs.log"), "rb") as f:
                    copy = f.read()
                if len(HARMLESS + log) > 50000:
                    self.assertEqual(copy[:50000], (HARMLESS + log)[:50000])
                    self.assertIn(b"more bytes of the log cut", copy[50000:])
                else:
                    self.assertEqual(copy, HARMLESS + log)


if __name__ == "__main__":
    unittest.main()
