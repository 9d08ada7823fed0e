"""The DOS end-to-end tests' base: a test class says on which PCs it runs
(`backends`), and `self.pc(...)` gives a fresh PC of the backend this run
is for (VSNAP_PC, set by ctest: `dosbox`, `qemu` or `bochs`) with the
properties asked for.  Each test module names the backends of its classes
in a module-level BACKENDS tuple, which tests/CMakeLists.txt reads to make
one ctest per module and backend.

When the backend is missing something (the FreeDOS floppy, QEMU, Bochs,
DOSBox), the module reports one skip that names it.
"""
import unittest

from tools import dospc
from tools.dospc import BUILD, DOS_DIR, ROOT, TONE, Press, Wait, sjis  # noqa: F401

BACKEND = dospc.default_backend()


def setUpModule():
    """Imported by each test module, so that a missing backend is one skip."""
    reason = dospc.missing(BACKEND)
    if reason:
        raise unittest.SkipTest(reason)


class PCTestCase(unittest.TestCase):
    backends = ("dosbox",)

    @classmethod
    def setUpClass(cls):
        if BACKEND not in cls.backends:
            raise unittest.SkipTest("%s runs on %s only" % (cls.__name__, " and ".join(cls.backends)))

    def pc(self, **properties):
        """The PC, or a skip that says why the backend cannot make it (the
        JemmEx floppy absent, say)."""
        try:
            pc = dospc.PC(BACKEND, **properties)
        except dospc.Unavailable as e:
            raise unittest.SkipTest(str(e)) from None
        self.addCleanup(pc.cleanup)
        return pc

    @property
    def on_freedos(self):
        """A FreeDOS PC (QEMU or Bochs): EMS and upper memory only when
        asked for (JemmEx)."""
        return BACKEND in ("qemu", "bochs")
