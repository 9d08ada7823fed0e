"""The DOSBox backend: Debian's DOSBox 0.74, headless, with a fresh folder
mounted as drive C: and a fresh configuration for each run.

Its PrintScreen key raises no INT 05h and its DOS never sets InDOS or calls
INT 28h, so it takes no host events; tests raise INT 05h in software.
"""
import os
import shutil
import subprocess
import tempfile

from tools.dospc.common import BasePC, Result, Unavailable, batch_lines, write_batch


def missing():
    return None if shutil.which("dosbox") else "DOSBox: the program dosbox is not installed (scripts/setup.sh)"


class DosBoxPC(BasePC):
    backend = "dosbox"
    drive = "C"

    # A run that takes longer than `timeout` seconds of real time is a hang;
    # the longest suites take about 10 s a run on a loaded machine.
    def __init__(self, ems=True, umb=True, xms=True, dos_version=None, drive_b=None, machine="svga_s3",
                 cycles="fixed 20000", real_keys=False, timeout=240):
        if real_keys:
            raise Unavailable("DOSBox: its keyboard raises no INT 05h and the host presses no keys")
        if drive_b is not None:
            raise Unavailable("DOSBox: no drive B: of that kind (%s)" % drive_b)
        super().__init__(tempfile.mkdtemp(prefix="vsnap-dosbox-"))
        self.ems, self.umb, self.xms = ems, umb, xms
        self.dos_version = dos_version
        self.machine = machine
        self.cycles = cycles
        self.timeout = timeout

    def cleanup(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def _config(self):
        yesno = lambda b: "true" if b else "false"
        return (
            "[sdl]\nfullscreen=false\noutput=surface\n"
            "[dosbox]\nmachine=%s\nmemsize=16\n"
            "[cpu]\ncore=normal\ncputype=auto\ncycles=%s\n"
            "[mixer]\nnosound=true\n[speaker]\npcspeaker=true\n"
            "[dos]\nxms=%s\nems=%s\numb=%s\nkeyboardlayout=none\n"
            "[autoexec]\n" % (self.machine, self.cycles, yesno(self.xms), yesno(self.ems), yesno(self.umb))
        )

    def run(self, commands, setup=(), events=()):
        """Runs each command with its output redirected; returns a Result.

        `setup` lines run first, unredirected (for example `cd WORK`).
        """
        if events:
            raise Unavailable("DOSBox: its keyboard raises no INT 05h and it has no debug console")
        if self.dos_version:
            setup = ["ver set %d %d" % self.dos_version] + list(setup)
        write_batch(self.path("RUN.BAT"), batch_lines(commands, setup) + ["exit"])
        with open(self.path("dosbox.conf"), "w") as f:
            f.write(self._config())
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        subprocess.run(
            ["dosbox", "-conf", self.path("dosbox.conf"), "-c", "mount c \"%s\"" % self.folder, "-c", "c:",
             "-c", "RUN.BAT"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=self.timeout, check=False,
            cwd=self.folder)
        return Result(self.folder, len(commands))
