"""Runs the real DOS programs in a headless DOSBox.

Each run gets a fresh folder as drive C: and a fresh configuration.  The
commands of a run go into one batch file; each command's standard output
is redirected to a file of its own and its exit code is read back with
`if errorlevel`, the only way DOS offers.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("VSNAP_BUILD", os.path.join(ROOT, "build"))
DOS_DIR = os.path.join(BUILD, "dos")
MAX_EXIT_CODE = 15


def sjis(text):
    """A message as the programs print it: Shift-JIS with CR LF line ends."""
    return text.replace("\n", "\r\n").encode("cp932")


class Result:
    def __init__(self, folder, count):
        self.folder = folder
        self.outputs = []
        self.codes = []
        for i in range(count):
            with open(os.path.join(folder, "OUT%d.TXT" % i), "rb") as f:
                self.outputs.append(f.read())
            with open(os.path.join(folder, "EL%d.TXT" % i), "rb") as f:
                self.codes.append(int(f.read().split()[0]))

    def path(self, *parts):
        return os.path.join(self.folder, *parts)


class DosBox:
    # A run that takes longer than `timeout` seconds of real time is a hang;
    # the longest suites take about 10 s a run on a loaded machine.
    def __init__(self, ems=True, umb=True, xms=True, machine="svga_s3", cycles="fixed 20000", timeout=240):
        self.ems, self.umb, self.xms = ems, umb, xms
        self.machine = machine
        self.cycles = cycles
        self.timeout = timeout
        self.folder = tempfile.mkdtemp(prefix="vsnap-dosbox-")

    def cleanup(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def add_program(self, name, subdir=""):
        """Copies build/dos/NAME into the C: folder (or a subdirectory)."""
        target = self.path(subdir) if subdir else self.folder
        os.makedirs(target, exist_ok=True)
        shutil.copy(os.path.join(DOS_DIR, name), os.path.join(target, name))

    def add_file(self, name, data):
        full = self.path(*name.split("\\"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)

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

    def run(self, commands, setup=()):
        """Runs each command with its output redirected; returns a Result.

        `setup` lines run first, unredirected (for example `cd WORK` or
        `ver set 3 30`).  A command may already redirect its own output.
        """
        lines = ["@echo off"] + list(setup)
        for i, command in enumerate(commands):
            if ">" in command:
                lines.append("rem > C:\\OUT%d.TXT" % i)
                lines.append(command)
            else:
                lines.append("%s > C:\\OUT%d.TXT" % (command, i))
            for code in range(MAX_EXIT_CODE, 0, -1):
                lines.append("if errorlevel %d goto c%d_%d" % (code, i, code))
            lines.append("echo 0 > C:\\EL%d.TXT" % i)
            lines.append("goto d%d" % i)
            for code in range(1, MAX_EXIT_CODE + 1):
                lines.append(":c%d_%d" % (i, code))
                lines.append("echo %d > C:\\EL%d.TXT" % (code, i))
                lines.append("goto d%d" % i)
            lines.append(":d%d" % i)
        lines.append("exit")
        with open(self.path("RUN.BAT"), "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
        with open(self.path("dosbox.conf"), "w") as f:
            f.write(self._config())
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        subprocess.run(
            ["dosbox", "-conf", self.path("dosbox.conf"), "-c", "mount c \"%s\"" % self.folder, "-c", "c:",
             "-c", "RUN.BAT"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=self.timeout, check=False,
            cwd=self.folder)
        return Result(self.folder, len(commands))


class DosBoxTestCase(unittest.TestCase):
    """A test case with a fresh DOSBox folder per test."""

    def dosbox(self, **options):
        box = DosBox(**options)
        self.addCleanup(box.cleanup)
        return box
