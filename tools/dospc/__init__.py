"""Runs DOS commands on a PC: the one way for the tests, the benchmarks and
the demo to say "run these commands on a PC with these properties".

    from tools.dospc import PC, Wait, Press
    pc = PC("qemu", ems=False, umb=False)      # or PC("dosbox"), PC(), ...
    pc.add_program("VSNAP.EXE")
    result = pc.run(["VSNAP", "TESTDRV waitkey bios"],
                    events=[Wait("waitkey"), Press("shift-print"), Wait(TONE), Press("ret")])
    result.outputs[0], result.codes[1], result.path("VSNAP00.BMP")

Two backends:
- "dosbox": Debian's DOSBox 0.74, headless; drive C: is a host folder.
  EMS, upper memory and XMS can each be turned off; DOS 5.0 (`ver set`
  changes what it reports); its PrintScreen key raises nothing, so it
  takes no `events` (tests raise INT 05h in software there).
- "qemu": QEMU with SeaBIOS booting the FreeDOS floppy as drive A:, the
  files on a hard disk C:; no EMS, no upper memory; the debug console at
  port E9h and the monitor's `sendkey` let a run press real keys when the
  guest says so; drive B: can be write-protected or empty.

In both, a run's commands go into C:\\RUN.BAT, each with its standard
output redirected to C:\\OUTn.TXT and its exit code written to C:\\ELn.TXT
with `if errorlevel N goto`; the files of drive C: are in `pc.folder`
before and after the run.  The backend is chosen by the argument, else by
the environment variable VSNAP_PC, else DOSBox.
"""
import os

from tools.dospc.common import BUILD, DOS_DIR, ROOT, Result, RunFailed, Unavailable, sjis  # noqa: F401
from tools.dospc.events import TONE, Press, Wait  # noqa: F401

BACKENDS = ("dosbox", "qemu")


def default_backend():
    name = os.environ.get("VSNAP_PC", "dosbox")
    if name not in BACKENDS:
        raise ValueError("VSNAP_PC=%s: the backends are %s" % (name, ", ".join(BACKENDS)))
    return name


def PC(backend=None, **properties):
    """A fresh PC of the backend with the properties (see the backends)."""
    backend = backend or default_backend()
    if backend == "dosbox":
        from tools.dospc.dosbox import DosBoxPC
        return DosBoxPC(**properties)
    from tools.dospc.qemu import QemuPC
    return QemuPC(**properties)


def missing(backend=None):
    """What the backend lacks on this machine, as one line; None when it has all."""
    backend = backend or default_backend()
    if backend == "dosbox":
        from tools.dospc.dosbox import missing as m
    else:
        from tools.dospc.qemu import missing as m
    return m()


def describe(backend=None):
    """The PC the backend is, in a few words, for reports."""
    backend = backend or default_backend()
    if backend == "dosbox":
        return "DOSBox 0.74 (its own DOS 5.0, EMS and upper memory)"
    return "QEMU with SeaBIOS, booting FreeDOS from ../shared/freedos (no EMS, no upper memory)"
