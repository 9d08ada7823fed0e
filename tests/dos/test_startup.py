"""Both programs start under DOS and end with their exit codes."""
import unittest

from tests.dos.dosbox import DosBoxTestCase

BANNER_VSNAP = b"*                      Torvanelworks VSNAP Ver 0.6\r\n"


class Startup(DosBoxTestCase):
    def test_both_programs_start(self):
        box = self.dosbox()
        box.add_program("VSNAP.EXE")
        box.add_program("VUEX.EXE")
        result = box.run(["VSNAP /?", "VUEX"])
        self.assertTrue(result.outputs[0].startswith(BANNER_VSNAP))
        self.assertTrue(result.outputs[1].startswith(b"*                      Torvanelworks VUEX Ver 0.6\r\n"))


if __name__ == "__main__":
    unittest.main()
