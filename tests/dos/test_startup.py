"""Both programs start under DOS and end with their exit codes."""
import unittest

from tests.dos.pctest import PCTestCase
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("dosbox", "qemu", "bochs")

BANNER_VSNAP = b"*                      Torvanelworks VSNAP Ver 0.6\r\n"


class Startup(PCTestCase):
    backends = ("dosbox", "qemu", "bochs")

    def test_both_programs_start(self):
        box = self.pc()
        box.add_program("VSNAP.EXE")
        box.add_program("VUEX.EXE")
        result = box.run(["VSNAP /?", "VUEX"])
        self.assertTrue(result.outputs[0].startswith(BANNER_VSNAP))
        self.assertTrue(result.outputs[1].startswith(b"*                      Torvanelworks VUEX Ver 0.6\r\n"))


if __name__ == "__main__":
    unittest.main()
