"""Later runs of VSNAP against the installed copy in DOSBox: the status
display, suspend and resume seen through what INT 05h reaches, the
hand-over of a number and a directory to the next capture, and removal,
refused while another program has hooked after the copy."""
import os
import re
import unittest

from tests.dos.pctest import DOS_DIR, PCTestCase, sjis
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

BANNER = sjis("*                      Torvanelworks VSNAP Ver 0.6\n\n")
ACTIVE = sjis("* VSNAP は稼働中です。\n")
SUSPENDED = sjis("* VSNAP は機能停止中です。\n")
REMOVABLE = sjis("* 常駐の解除は可能です。\n")
NOT_REMOVABLE = sjis("* 常駐の解除は出来ません。\n")
SUSPEND = sjis("* VSNAP の機能を一時停止します。\n")
RESUME = sjis("* VSNAP の機能を回復します。\n")
REMOVED = sjis("* VSNAP の常駐を解除しました。\n")
REFUSED = sjis("\a* VSNAP の常駐解除に失敗しました。\n")
NOT_RESIDENT = sjis("\a* VSNAP は常駐していません。\n")
CAPTURE_SIZE = 118 + 640 * 480 // 2   # mode 12h, 4 bits a pixel


def path_and_number(path, number):
    return sjis("* ファイル出力パス： %s \n* ファイル出力番号： %s \n" % (path, number))


def vectors(output):
    return dict((int(n, 16), (int(s, 16), int(o, 16))) for n, s, o in re.findall(rb"(\w\w)=(\w{4}):(\w{4})", output))


def free_memory(output):
    """Free paragraphs below and above A000h, each free block's header
    counted: DOS leaves two neighbouring free blocks apart until the next
    allocation, and they are then the same memory as one."""
    low = high = 0
    for header, owner, size in re.findall(rb"block (\w{4}) [MZ] owner (\w{4}) size (\w{4})", output):
        if int(owner, 16) == 0:
            if int(header, 16) >= 0xA000:
                high += int(size, 16) + 1
            else:
                low += int(size, 16) + 1
    return low, high


def count(output):
    return int(re.search(rb"count (\d+)", output).group(1))


def installation_in_build():
    """Installation needs the resident capture code: without it the image
    holds little more than the stub."""
    try:
        with open(os.path.join(DOS_DIR, "VSNAP.report")) as f:
            text = f.read()
    except OSError:
        return False
    image = int(re.search(r"resident image\s+(\d+)", text).group(1))
    stub = int(re.search(r"resident stub\s+(\d+)", text).group(1))
    return image - stub > 16


needs_installation = unittest.skipUnless(installation_in_build(), "the resident capture code is not in this build")

# Print screen, then long enough for a capture of mode 12h to finish.
PRESS = ["TESTDRV int5", "TESTDRV wait 36"]


@needs_installation
class Control(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def installed_code(self):
        """VSNAP's exit code after installing: 0 outside its own block
        (EMS or upper memory, in DOSBox), 2 in it (FreeDOS has neither)."""
        return 2 if self.on_freedos else 0

    def check_capture(self, box, name):
        path = box.path(*name.split("\\"))
        self.assertTrue(os.path.exists(path), name)
        with open(path, "rb") as f:
            data = f.read()
        self.assertEqual(data[:2], b"BM")
        self.assertEqual(len(data), CAPTURE_SIZE)

    def test_status_suspend_resume_hand_over_and_removal(self):
        # In expanded memory (the default in DOSBox) and, with /E, in an
        # upper block; on FreeDOS in conventional memory.
        for install in ("VSNAP",) if self.on_freedos else ("VSNAP", "VSNAP /E"):
            with self.subTest(install=install):
                self.status_suspend_resume_hand_over_and_removal(install)

    def status_suspend_resume_hand_over_and_removal(self, install):
        box = self.pc()
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        os.makedirs(box.path("OUT"))
        commands = [
            "TESTDRV count5 hook",          # 0: the handler the copy will find in place
            "TESTDRV vectors",              # 1
            "TESTDRV mem",                  # 2
            install,                        # 3
            "VSNAP /A",                     # 4
            "TESTDRV mode 0x12",            # 5
            "TESTDRV pattern",              # 6
            "VSNAP /S",                     # 7
        ] + PRESS + [                       # 8, 9
            "TESTDRV count5 show",          # 10
            "VSNAP /K",                     # 11
        ] + PRESS + [                       # 12, 13
            "TESTDRV count5 show",          # 14
            "VSNAP /A",                     # 15
            "VSNAP /A /N5 /FC:\\OUT",       # 16
        ] + PRESS + [                       # 17, 18
            "VSNAP /R /N9",                 # 19
            "TESTDRV vectors",              # 20
            "TESTDRV mem",                  # 21
            "VSNAP /A",                     # 22
            install,                        # 23: installs again
            "VSNAP /A",                     # 24
            "VSNAP /R",                     # 25
            "TESTDRV mem",                  # 26
        ]
        result = box.run(commands)
        out, codes = result.outputs, result.codes

        self.assertEqual(codes[3], self.installed_code(), out[3])
        self.assertEqual(codes[4], 0)
        self.assertEqual(out[4], BANNER + ACTIVE + path_and_number("C:\\VSNAP00.BMP", "00") + REMOVABLE)

        # Suspended: print screen goes to the handler that was there before.
        self.assertEqual(codes[7], 0)
        self.assertEqual(out[7], BANNER + SUSPEND + SUSPENDED + path_and_number("C:\\VSNAP00.BMP", "00") + REMOVABLE)
        self.assertEqual(count(out[10]), 1)

        # Resumed: the copy captures once, and the earlier handler sees nothing.
        self.assertEqual(out[11], BANNER + RESUME + ACTIVE + path_and_number("C:\\VSNAP00.BMP", "00") + REMOVABLE)
        self.assertEqual(count(out[14]), 1)
        self.assertEqual(out[15], BANNER + ACTIVE + path_and_number("C:\\VSNAP00.BMP", "01") + REMOVABLE)
        self.check_capture(box, "VSNAP00.BMP")
        self.assertFalse(os.path.exists(box.path("VSNAP01.BMP")))

        # The number and directory handed over name the next capture.
        self.assertEqual(out[16], BANNER + ACTIVE + path_and_number("C:\\OUT\\VSNAP00.BMP", "05") + REMOVABLE)
        self.check_capture(box, "OUT\\VSNAP05.BMP")

        # Removal: vectors as before installation, memory given back.
        self.assertEqual(codes[19], 0)
        self.assertEqual(out[19], BANNER + REMOVED)
        self.assertEqual(vectors(out[20]), vectors(out[1]))
        self.assertEqual(free_memory(out[21]), free_memory(out[2]))
        self.assertEqual((codes[22], out[22]), (2, BANNER + NOT_RESIDENT))

        self.assertEqual(codes[23], self.installed_code(), out[23])
        self.assertEqual(out[24], BANNER + ACTIVE + path_and_number("C:\\VSNAP00.BMP", "00") + REMOVABLE)
        self.assertEqual(codes[25], 0)
        self.assertEqual(free_memory(out[26]), free_memory(out[2]))

    def test_removal_refused_after_another_hook(self):
        box = self.pc()
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        commands = [
            "VSNAP /N7",                    # 0
            "TESTDRV vectors",              # 1
            "TESTDRV hook",                 # 2: hooks INT 05h, 08h, 10h, 13h and 28h after the copy
            "TESTDRV vectors",              # 3
            "VSNAP /R",                     # 4
            "TESTDRV vectors",              # 5
            "VSNAP /A",                     # 6
            "TESTDRV mode 0x12",            # 7
            "TESTDRV pattern",              # 8
        ] + PRESS                           # 9, 10
        result = box.run(commands)
        out, codes = result.outputs, result.codes
        self.assertEqual(codes[0], self.installed_code(), out[0])
        self.assertNotEqual(vectors(out[3]), vectors(out[1]))
        self.assertEqual(codes[4], 1)
        self.assertEqual(out[4], BANNER + REFUSED)
        self.assertEqual(vectors(out[5]), vectors(out[3]))
        self.assertEqual(codes[6], 0)
        self.assertEqual(out[6], BANNER + ACTIVE + path_and_number("C:\\VSNAP07.BMP", "07") + NOT_REMOVABLE)
        # The copy still captures through the hook in front of it.
        self.check_capture(box, "VSNAP07.BMP")

    def test_copy_in_its_program_block_is_removed(self):
        # No EMS, no upper memory: everything stays in the program block.
        box = self.pc(ems=False, umb=False)
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        result = box.run(["TESTDRV mem", "TESTDRV vectors", "VSNAP", "VSNAP /A", "VSNAP /R", "TESTDRV vectors",
                          "TESTDRV mem", "VSNAP /A"])
        out, codes = result.outputs, result.codes
        self.assertEqual(codes[2], 2, out[2])
        self.assertEqual(out[3], BANNER + ACTIVE + path_and_number("C:\\VSNAP00.BMP", "00") + REMOVABLE)
        self.assertEqual((codes[4], out[4]), (0, BANNER + REMOVED))
        self.assertEqual(vectors(out[5]), vectors(out[1]))
        self.assertEqual(free_memory(out[6]), free_memory(out[0]))
        self.assertEqual((codes[7], out[7]), (2, BANNER + NOT_RESIDENT))


if __name__ == "__main__":
    unittest.main()
