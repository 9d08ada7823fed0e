"""The real Shift+PrintScreen on the FreeDOS PCs with SeaBIOS (QEMU, and
Bochs with SeaBIOS as its system BIOS): the host presses the key through
the PC's keyboard when the guest says it is waiting (TESTDRV marks on
port E9h), and hears the PC speaker through TESTDRV's
tone watch.  FreeDOS is a real DOS: InDOS is set inside INT 21h, and its
console waits inside DOS call INT 28h.  No memory manager: VSNAP installs
in conventional memory (exit code 2).

Captures while the foreground waits for a key in the BIOS and inside DOS,
and while it writes a file through DOS, in modes 12h, 10h and 6Ah; presses
in a row; suspend, resume, status and removal seen through the key."""
import os
import re
import unittest

from tests.dos.pctest import LONG_TONE, PCTestCase, Press, Wait, sjis
from tests.dos.records import check_records, record_count
from tests.dos.screens import check_capture
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("qemu", "bochs")

CONVENTIONAL = sjis("* コンベンショナルメモリに常駐します。\n")
KEY_ENTER_BIOS = b"key 1C0D\r\n"
KEY_ENTER_DOS = b"key 000D\r\n"


def capture(*after):
    """Press Shift+PrintScreen and wait for the long tone of a written file."""
    return [Press("shift-print"), Wait(LONG_TONE)] + list(after)


def vectors(output):
    return dict((int(n, 16), (int(s, 16), int(o, 16))) for n, s, o in re.findall(rb"(\w\w)=(\w{4}):(\w{4})", output))


def count(output):
    return int(re.search(rb"count (\d+)", output).group(1))


class WhileWaiting(PCTestCase):
    backends = ("qemu", "bochs")

    def test_capture_in_bios_wait_dos_wait_and_file_write(self):
        """In each mode three captures: while TESTDRV waits in INT 16h, while
        it waits in INT 21h function 08h, and while it writes records
        through DOS (the capture has to wait for InDOS to clear)."""
        for mode in (0x12, 0x10, 0x6A):
            with self.subTest(mode="%02Xh" % mode):
                pc = self.pc(real_keys=True)
                pc.add_program("VSNAP.EXE")
                pc.add_program("TESTDRV.EXE")
                commands = ["VSNAP", "TESTDRV tones", "TESTDRV mode 0x%X" % mode, "TESTDRV pattern",
                            "TESTDRV waitkey bios", "TESTDRV waitkey dos", "TESTDRV writeuntil W.DAT",
                            "TESTDRV mode 3", "VSNAP /A"]
                events = ([Wait("waitkey")] + capture(Press("ret")) + [Wait("waitkey")] + capture(Press("ret")) +
                          [Wait("writing")] + capture(Press("ret")))
                result = pc.run(commands, events=events)
                out, codes = result.outputs, result.codes
                self.assertEqual(codes[0], 2, out[0])
                self.assertTrue(out[0].endswith(CONVENTIONAL), out[0])
                self.assertEqual(codes[1:], [0] * 8, out)
                # The foreground went on and got its key each time.
                self.assertEqual(out[4], KEY_ENTER_BIOS)
                self.assertEqual(out[5], KEY_ENTER_DOS)
                check_records(self, result.read("W.DAT"), record_count(out[6]))
                for n in range(3):
                    check_capture(self, result.path("VSNAP%02d.BMP" % n), mode)
                self.assertIn(sjis("* ファイル出力番号： 03 \n"), out[8])


class Presses(PCTestCase):
    backends = ("qemu", "bochs")

    def test_presses_suspend_resume_status_and_removal(self):
        """Three presses give three files; suspended, the key reaches the
        handler VSNAP found (a counter) and makes no file; resumed and after
        a status display it captures again; removed, the counter gets it."""
        pc = self.pc(real_keys=True)
        pc.add_program("VSNAP.EXE")
        pc.add_program("TESTDRV.EXE")
        commands = [
            "TESTDRV count5 hook",      # 0
            "VSNAP",                    # 1
            "TESTDRV tones",            # 2
            "TESTDRV mode 0x12",        # 3
            "TESTDRV pattern",          # 4
            "TESTDRV waitkey bios",     # 5: three presses
            "VSNAP /S",                 # 6
            "TESTDRV waitkey bios",     # 7: suspended
            "TESTDRV count5 show",      # 8
            "VSNAP /K",                 # 9
            "TESTDRV waitkey bios",     # 10: resumed
            "VSNAP /A /N7",             # 11
            "TESTDRV waitkey dos",      # 12: after the status and a new number
            "VSNAP /R",                 # 13
            "TESTDRV waitkey bios",     # 14: removed
            "TESTDRV count5 show",      # 15
            "TESTDRV wait 3",           # 16
        ]
        events = ([Wait("waitkey")] + capture() + capture() + capture(Press("ret")) +
                  [Wait("waitkey"), Press("shift-print"), Press("ret")] +
                  [Wait("waitkey")] + capture(Press("ret")) +
                  [Wait("waitkey")] + capture(Press("ret")) +
                  [Wait("waitkey"), Press("shift-print"), Press("ret")])
        result = pc.run(commands, events=events)
        out, codes = result.outputs, result.codes
        self.assertEqual(codes[1], 2, out[1])
        self.assertEqual([c for i, c in enumerate(codes) if i != 1], [0] * 16, out)
        # Exactly the four long tones waited for, and no other tone.
        self.assertEqual(len(re.findall(rb"\[tone", result.log)), 5)
        for n in range(4):
            check_capture(self, result.path("VSNAP%02d.BMP" % n), 0x12)
        check_capture(self, result.path("VSNAP07.BMP"), 0x12)
        names = sorted(n for n in os.listdir(result.folder) if n.endswith(".BMP"))
        self.assertEqual(names, ["VSNAP00.BMP", "VSNAP01.BMP", "VSNAP02.BMP", "VSNAP03.BMP", "VSNAP07.BMP"])
        self.assertEqual(count(out[8]), 1)      # suspended: the earlier handler ran
        self.assertEqual(count(out[15]), 2)     # removed: it runs again
        for i in (5, 7, 10, 14):
            self.assertEqual(out[i], KEY_ENTER_BIOS)
        self.assertEqual(out[12], KEY_ENTER_DOS)

    def test_after_removal_the_bios_handler_gets_the_key(self):
        pc = self.pc(real_keys=True)
        pc.add_program("VSNAP.EXE")
        pc.add_program("TESTDRV.EXE")
        commands = ["TESTDRV vectors", "VSNAP", "TESTDRV tones", "VSNAP /R", "TESTDRV vectors",
                    "TESTDRV mode 0x12", "TESTDRV waitkey bios", "TESTDRV wait 3", "TESTDRV mode 3"]
        result = pc.run(commands, events=[Wait("waitkey"), Press("shift-print"), Press("ret")])
        out, codes = result.outputs, result.codes
        self.assertEqual(codes[3], 0, out[3])
        self.assertEqual(vectors(out[4]), vectors(out[0]))
        self.assertEqual(vectors(out[0])[5][0], 0xF000, "INT 05h is the BIOS's before installation")
        self.assertEqual(out[6], KEY_ENTER_BIOS)
        self.assertNotIn(b"[tone", result.log)
        self.assertFalse([n for n in os.listdir(result.folder) if n.endswith(".BMP")])


if __name__ == "__main__":
    unittest.main()
