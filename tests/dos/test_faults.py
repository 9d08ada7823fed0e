"""VSNAP where DOS's own state used to mislead it: /F forms that are no
drive letter, /F with a path that copies nothing, a copy in upper memory
behind an owned last conventional block, and the name of the EMS handle
(DOSBox's function 5301h reads it from ES:DI, JemmEx's from DS:SI); the
last two with DOSBox's memory and with JemmEx on the FreeDOS PCs."""
import os
import re

from tests.dos.pctest import PCTestCase, sjis
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)
from tests.dos.test_control import BANNER, NOT_RESIDENT, REMOVED, needs_installation

BACKENDS = ("dosbox", "qemu", "bochs")

ALREADY = sjis("\a* VSNAP は、すでに常駐しています。\n* VSNAP /? で、起動オプションの一覧を表示します。\n")
CAPTURED = sjis("* 画面をキャプチャしました。\n\n")


def path_line(path):
    return sjis("* ファイル出力パス： %s \n" % path)


def ems_copy_pages():
    """The pages a copy in expanded memory takes, from install_sizes.h."""
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "capture", "install_sizes.h")) as f:
        return int(re.search(r"ems_copy_pages = (\d+);", f.read()).group(1))


def ems_figures(output):
    m = re.search(rb"handles (\d+) free (\d+) total (\d+)", output)
    return int(m.group(1)), int(m.group(2))


def handle_names(output):
    return re.findall(rb'name "(.{8})" status 0', output)


class PathForms(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def test_non_letters_and_empty_paths_after_f(self):
        box = self.pc()
        box.add_program("VSNAP.EXE", "WORK")
        box.add_program("TESTDRV.EXE", "WORK")
        # The full-width space must reach the program as Shift-JIS bytes.
        box.add_file("WORK\\FW.BAT", b"VSNAP /P /F\x81\x40/N7 > C:\\FW.TXT\r\n")
        result = box.run(["TESTDRV mode 0x12", "VSNAP /P /F\\", "VSNAP /P /F. /N1", "call FW.BAT"], setup=["cd WORK"])
        self.assertEqual(result.outputs[1], BANNER + path_line("\\VSNAP00.BMP") + CAPTURED)
        self.assertTrue(os.path.exists(box.path("VSNAP00.BMP")))
        self.assertEqual(result.outputs[2], BANNER + path_line(".\\VSNAP01.BMP") + CAPTURED)
        self.assertTrue(os.path.exists(box.path("WORK", "VSNAP01.BMP")))
        with open(box.path("FW.TXT"), "rb") as f:
            self.assertEqual(f.read(), BANNER + path_line("C:\\WORK\\VSNAP07.BMP") + CAPTURED)
        self.assertTrue(os.path.exists(box.path("WORK", "VSNAP07.BMP")))
        self.assertEqual(result.codes[1:], [0, 0, 0])


@needs_installation
class UpperMemoryCopy(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")   # upper memory: DOSBox's, JemmEx on the FreeDOS PCs

    def test_found_behind_an_owned_last_block(self):
        # Last fit puts each program's environment at the top of
        # conventional memory: the last block has an owner while the copy
        # sits in upper memory, unlinked.
        for tail in ("", "/E"):
            with self.subTest(tail=tail):
                box = self.pc(ems=True, umb=True)
                box.add_program("VSNAP.EXE")
                box.add_program("TESTDRV.EXE")
                result = box.run(["TESTDRV strategy 2", "VSNAP " + tail, "TESTDRV mem", "VSNAP /A", "VSNAP",
                                  "VSNAP /R", "VSNAP /A", "TESTDRV strategy 0"])
                self.assertEqual(result.codes[:2], [0, 0])
                # The block that links upper memory at the top of
                # conventional memory (DOSBox's at 9FFFh, FreeDOS's at 9FBFh).
                self.assertRegex(result.outputs[2], rb"block 9F\w\w M")
                self.assertRegex(result.outputs[2], rb"block \w{4} Z owner (?!0000)")
                self.assertEqual(result.codes[3], 0, result.outputs[3])
                self.assertIn(sjis("* VSNAP は稼働中です。\n"), result.outputs[3])
                self.assertEqual(result.outputs[4], BANNER + ALREADY)
                self.assertEqual(result.codes[4], 2)
                self.assertEqual(result.outputs[5], BANNER + REMOVED)
                self.assertEqual(result.codes[5], 0)
                self.assertEqual(result.outputs[6], BANNER + NOT_RESIDENT)


@needs_installation
class EmsHandleName(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")   # expanded memory: DOSBox's, JemmEx on the FreeDOS PCs

    def test_name_reads_back_and_a_leftover_is_released(self):
        box = self.pc(ems=True, umb=True)
        box.add_program("VSNAP.EXE")
        box.add_program("TESTDRV.EXE")
        result = box.run(["TESTDRV emsinfo", "VSNAP", "TESTDRV emsinfo", "TESTDRV orphan", "TESTDRV emsinfo",
                          "VSNAP", "TESTDRV emsinfo", "VSNAP /R", "TESTDRV emsinfo"])
        self.assertEqual(result.codes, [0] * 9, result.outputs)
        handles, free = ems_figures(result.outputs[0])
        installed = (handles + 1, free - ems_copy_pages())
        self.assertEqual(ems_figures(result.outputs[2]), installed)
        self.assertIn(b"VSNAP   ", handle_names(result.outputs[2]))
        # The orphaned copy's handle stays until the next installation...
        self.assertEqual(ems_figures(result.outputs[4]), installed)
        # ...which finds it by its name and gives it back.
        self.assertEqual(ems_figures(result.outputs[6]), installed, result.outputs[6])
        self.assertEqual(handle_names(result.outputs[6]).count(b"VSNAP   "), 1)
        self.assertEqual(ems_figures(result.outputs[8]), (handles, free))
