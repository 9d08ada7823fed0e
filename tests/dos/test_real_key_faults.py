"""Disk faults under the real Shift+PrintScreen on the FreeDOS PCs: the
output directory on a write-protected floppy and on a drive with no disk
(critical errors that the copy's own INT 24h handler answers with "fail":
no prompt, four short tones, the foreground goes on), and on a full disk."""
import os
import re
import unittest

from tests.dos.pctest import FAILED_TONES, LONG_TONE, SHORT_TONE, PCTestCase, Press, Wait, sjis
from tests.dos.screens import check_capture
from tests.dos.test_real_key import KEY_ENTER_BIOS, KEY_ENTER_DOS
from tools.dospc.disks import KEEP_TEXT
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("qemu", "bochs")

# The outcome of a capture onto a full disk: the long tone of a written
# file or the four short tones of a failed one.
EITHER = rb"(%s|%s)" % (LONG_TONE, FAILED_TONES)


class CriticalErrors(PCTestCase):
    backends = ("qemu", "bochs")

    def test_write_protected_disk_and_empty_drive(self):
        """Pressed while the foreground waits in the BIOS and inside DOS
        (where the capture runs from INT 28h).  No prompt appears: TESTDRV
        answer would answer one and write it to the log."""
        for drive_b in ("readonly", "empty"):
            with self.subTest(drive_b=drive_b):
                pc = self.pc(drive_b=drive_b, real_keys=True)
                pc.add_program("VSNAP.EXE")
                pc.add_program("TESTDRV.EXE")
                commands = ["VSNAP /FB:\\", "TESTDRV tones", "TESTDRV answer 0x2166", "TESTDRV mode 0x12",
                            "TESTDRV pattern", "TESTDRV waitkey bios", "TESTDRV waitkey dos", "TESTDRV mode 3",
                            "VSNAP /A"]
                failure = [Press("shift-print")] + [Wait(SHORT_TONE)] * 4 + [Press("ret")]
                result = pc.run(commands, events=[Wait("waitkey")] + failure + [Wait("waitkey")] + failure)
                out, codes = result.outputs, result.codes
                self.assertEqual(codes[0], 2, out[0])
                self.assertTrue(out[0].endswith(sjis("* ファイル出力パス： B:\\VSNAP00.BMP \n")
                                                + sjis("* コンベンショナルメモリに常駐します。\n")), out[0])
                self.assertEqual(codes[1:], [0] * 8, out)
                self.assertEqual((out[5], out[6]), (KEY_ENTER_BIOS, KEY_ENTER_DOS))
                # Four short tones, twice, and nothing else.
                self.assertRegex(result.log, b"^waitkey\n" + FAILED_TONES + b"waitkey\n" + FAILED_TONES + b"$")
                # A failed job uses up its number.
                self.assertIn(sjis("* ファイル出力番号： 02 \n"), out[8])
                if drive_b == "readonly":
                    self.assertEqual(os.listdir(pc.b_folder), [])

    def test_full_disk(self):
        """A full disk: whatever the capture's tone, the foreground goes on
        without a prompt, the files already on the disk are intact, and the
        copy captures again afterwards.  (What a full disk must sound is
        not checked here.)"""
        pc = self.pc(drive_b="full", full_free=4096, real_keys=True)
        pc.add_program("VSNAP.EXE")
        pc.add_program("TESTDRV.EXE")
        commands = ["VSNAP /FB:\\", "TESTDRV tones", "TESTDRV mode 0x12", "TESTDRV pattern",
                    "TESTDRV waitkey bios", "VSNAP /A /FC:\\", "TESTDRV waitkey bios", "TESTDRV mode 3"]
        events = [Wait("waitkey"), Press("shift-print"), Wait(EITHER), Press("ret"),
                  Wait("waitkey"), Press("shift-print"), Wait(LONG_TONE), Press("ret")]
        result = pc.run(commands, events=events)
        out, codes = result.outputs, result.codes
        self.assertEqual(codes[1:], [0] * 7, out)
        self.assertEqual((out[4], out[6]), (KEY_ENTER_BIOS, KEY_ENTER_BIOS))
        with open(os.path.join(pc.b_folder, "KEEP.TXT"), "rb") as f:
            self.assertEqual(f.read(), KEEP_TEXT)
        with open(os.path.join(pc.b_folder, "FILL.DAT"), "rb") as f:
            fill = f.read()
        self.assertEqual(set(fill), {0x5A})
        self.assertGreater(len(fill), 1400000)
        # The next capture takes the next number and is whole.
        check_capture(self, result.path("VSNAP01.BMP"), 0x12)
        print("full disk: %s; B: has %s" % (
            "four short tones" if re.fullmatch(EITHER, result.matches[1].group(0)).group(0).count(b"[") == 4
            else "one long tone", sorted(os.listdir(pc.b_folder))))


if __name__ == "__main__":
    unittest.main()
