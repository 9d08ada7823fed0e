"""Runs DOS commands on a PC: the one way for the tests, the benchmarks and
the demo to say "run these commands on a PC with these properties".

    from tools.dospc import PC, Wait, Press
    pc = PC("qemu", ems=False, umb=False)      # or PC("dosbox"), PC(), ...
    pc.add_program("VSNAP.EXE")
    result = pc.run(["VSNAP", "TESTDRV waitkey bios"],
                    events=[Wait("waitkey"), Press("shift-print"), Wait(TONE), Press("ret")])
    result.outputs[0], result.codes[1], result.path("VSNAP00.BMP")

Three backends:
- "dosbox": Debian's DOSBox 0.74, headless; drive C: is a host folder.
  EMS, upper memory and XMS can each be turned off; DOS 5.0 (`ver set`
  changes what it reports); its PrintScreen key raises nothing, so it
  takes no `events` (tests raise INT 05h in software there).
- "qemu": QEMU with SeaBIOS booting the FreeDOS floppy as drive A:, the
  files on a hard disk C:; EMS and upper memory only when asked for
  (`ems`, `umb`, `ems_frame`: the floppy with JemmEx); the debug console at
  port E9h and the monitor's `sendkey` let a run press real keys when the
  guest says so; drive B: can be write-protected, empty or full.
- "bochs": Bochs with its own BIOS and the LGPL VGA BIOS booting the same
  FreeDOS floppies, the same disks and the same debug console; its BIOS
  raises no INT 05h for PrintScreen, so `real_keys=True` (which Press
  events need) gives it SeaBIOS as system BIOS and keys through an X
  display of its own.

In each, a run's commands go into C:\\RUN.BAT, each with its standard
output redirected to C:\\OUTn.TXT and its exit code written to C:\\ELn.TXT
with `if errorlevel N goto`; the files of drive C: are in `pc.folder`
before and after the run.  The backend is chosen by the argument, else by
the environment variable VSNAP_PC, else DOSBox.
"""
import importlib
import os

from tools.dospc.common import BUILD, DOS_DIR, ROOT, Result, RunFailed, Unavailable, sjis  # noqa: F401
from tools.dospc.events import TONE, Press, Wait  # noqa: F401

BACKENDS = ("dosbox", "qemu", "bochs")


def default_backend():
    name = os.environ.get("VSNAP_PC", "dosbox")
    if name not in BACKENDS:
        raise ValueError("VSNAP_PC=%s: the backends are %s" % (name, ", ".join(BACKENDS)))
    return name


# Each backend is the module of its name with its PC class.
PC_CLASSES = {"dosbox": "DosBoxPC", "qemu": "QemuPC", "bochs": "BochsPC"}


def _module(backend):
    return importlib.import_module("tools.dospc." + backend)


def PC(backend=None, **properties):
    """A fresh PC of the backend with the properties (see the backends)."""
    backend = backend or default_backend()
    return getattr(_module(backend), PC_CLASSES[backend])(**properties)


def missing(backend=None):
    """What the backend lacks on this machine, as one line; None when it has all."""
    return _module(backend or default_backend()).missing()


DESCRIPTIONS = {
    "dosbox": "DOSBox 0.74 (its own DOS 5.0, EMS and upper memory)",
    "qemu": "QEMU with SeaBIOS, booting FreeDOS from ../shared/freedos (EMS and upper memory only with "
            "JemmEx from ../shared/jemm)",
    "bochs": "Bochs 2.7 with its own BIOS and the LGPL VGA BIOS (SeaBIOS where keys are pressed), "
             "booting FreeDOS from ../shared/freedos (EMS and upper memory only with JemmEx from ../shared/jemm)",
}


def describe(backend=None):
    """The PC the backend is, in a few words, for reports."""
    return DESCRIPTIONS[backend or default_backend()]
