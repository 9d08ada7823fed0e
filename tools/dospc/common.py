"""What the backends share: paths, the batch file of a run and its results."""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("VSNAP_BUILD", os.path.join(ROOT, "build"))
DOS_DIR = os.path.join(BUILD, "dos")
MAX_EXIT_CODE = 15


class Unavailable(Exception):
    """The backend cannot make a PC with the properties asked for."""


class RunFailed(Exception):
    """The PC did not get to the end of the run (hang, crash, host step not met)."""


def sjis(text):
    """A message as the programs print it: Shift-JIS with CR LF line ends."""
    return text.replace("\n", "\r\n").encode("cp932")


def batch_lines(commands, setup=()):
    """RUN.BAT: `setup` lines unredirected, then each command with its
    output in C:\\OUTn.TXT and its exit code, read with `if errorlevel`,
    in C:\\ELn.TXT.  A command that redirects its own output keeps it."""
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
    return lines


def write_batch(path, lines):
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


class Result:
    """Outputs and exit codes of a run's commands, the files of drive C:
    after it (`path`), and on the FreeDOS PCs what the guest wrote to port
    E9h (`log`) and what each Wait matched (`matches`)."""

    def __init__(self, folder, count, log=b"", matches=()):
        self.folder = folder
        self.log = log
        self.matches = list(matches)
        self.outputs = []
        self.codes = []
        for i in range(count):
            out = os.path.join(folder, "OUT%d.TXT" % i)
            # A command with its own redirection may leave no OUTn.TXT.
            if os.path.exists(out):
                with open(out, "rb") as f:
                    self.outputs.append(f.read())
            else:
                self.outputs.append(b"")
            with open(os.path.join(folder, "EL%d.TXT" % i), "rb") as f:
                self.codes.append(int(f.read().split()[0]))

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def read(self, name):
        with open(self.path(*name.split("\\")), "rb") as f:
            return f.read()


class BasePC:
    """A fresh folder as drive C: and the programs and files put there."""
    backend = None

    def __init__(self, folder):
        self.folder = folder

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def add_program(self, name, subdir=""):
        """Copies build/dos/NAME into drive C: (or a subdirectory)."""
        with open(os.path.join(DOS_DIR, name), "rb") as f:
            self.add_file((subdir + "\\" if subdir else "") + name, f.read())

    def add_file(self, name, data):
        full = self.path(*name.split("\\"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
