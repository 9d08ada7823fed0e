"""The Bochs backend: Debian's Bochs 2.7 booting the FreeDOS floppy
(tools/dospc/freedos.py), with its own BIOS and the LGPL VGA BIOS of
Debian's vgabios, and the work disk C: on its IDE controller.

Time in the guest follows the instruction count (`clock: sync=none`, 10
million instructions a second), so a run does the same whatever the
host's load.  Its BIOS raises no INT 05h for PrintScreen (the key
arrives as '*'), so a PC with `real_keys` has SeaBIOS as its system BIOS
instead, a PCI VGA adapter whose ROM is the same VGA BIOS, and the `x`
display on a virtual X server of its own (Xvfb), where xdotool presses
the keys; otherwise the display is `term`, on a terminal that Bochs
opens for itself, which ends Bochs when a mode of more than 8 bits a
pixel is set: a PC with `x_display` has the X display on its own Xvfb
instead (with Bochs's own BIOS), for the VESA direct-colour screens.

The guest's lines on port E9h come on Bochs's standard output between
the debugger's own (Debian's build has the debugger: `-rc` holds its
command "continue").  The run ends with a program that writes
"Shutdown" to port 8900h, which ends Bochs with status 1 and says so on
standard error.

Bochs's log is watched while it runs (LogWatch): a line in which its CPU
reports an error (a jump outside a segment's limit, an exception it
cannot deliver: a guest gone wild, which Bochs may repeat for ever), a
panic other than the shutdown, or a log grown past LOG_LIMIT ends the run
at once as a failure that quotes it.
"""
import glob
import os
import re
import shutil
import subprocess

from tools.dospc.common import RunFailed
from tools.dospc.freedos import FreeDosPC
from tools.dospc import disks
from tools.dospc.guest import END_MARK, Guest, port_program

BOCHS = "bochs-bin"
BOCHS_BIOS = "/usr/share/bochs/BIOS-bochs-latest"
SEABIOS = "/usr/share/seabios/bios.bin"
VGA_BIOS = "/usr/share/vgabios/vgabios.bin"
PLUGINS = "/usr/lib/*/bochs/plugins/libbx_%s_gui.so*"
QUIT_PROGRAM = port_program([(0xE9, END_MARK), (0x8900, b"Shutdown")])
QUIT_STATUS = 1
QUIT_TEXT = "Shutdown port: shutdown requested"
# Instructions a second of guest time: higher values make the BIOS's and
# DOS's waits take longer on the host.
IPS = 10000000

LOG_LIMIT = 4 << 20
# A log line: instruction count, level (d, i, e or p for panic),
# [component], text.
LOG_LINE = re.compile(rb"^\d+([ep])\[(\w+)\s*\] (.*?)\r?$", re.M)
ERROR_LINES_QUOTED = 5

# QEMU's key names (as tests write them for Press) as X's.
X_KEYS = {"shift": "shift", "ctrl": "ctrl", "alt": "alt", "print": "Print", "ret": "Return", "spc": "space",
          "esc": "Escape", "tab": "Tab", "backspace": "BackSpace"}


def missing():
    for program, package in ((BOCHS, "bochs"), ("Xvfb", "xvfb"), ("xdotool", "xdotool")):
        if not shutil.which(program):
            return "Bochs+FreeDOS: %s is not installed (scripts/setup.sh installs %s)" % (program, package)
    for path, package in ((BOCHS_BIOS, "bochsbios"), (VGA_BIOS, "vgabios"), (SEABIOS, "seabios")):
        if not os.path.exists(path):
            return "Bochs+FreeDOS: no %s (scripts/setup.sh installs %s)" % (path, package)
    for display, package in (("term", "bochs-term"), ("x", "bochs-x")):
        if not glob.glob(PLUGINS % display):
            return "Bochs+FreeDOS: no %s display (scripts/setup.sh installs %s)" % (display, package)
    return disks.missing("Bochs+FreeDOS")


def x_keys(keys):
    """QEMU's `sendkey` form ("shift-print") as xdotool's ("shift+Print")."""
    return "+".join(X_KEYS.get(key, key) for key in keys.split("-"))


class BochsPC(FreeDosPC):
    """The FreeDOS PC's properties (freedos.py); `real_keys` gives SeaBIOS
    as the system BIOS and the X display; `x_display` the X display alone."""
    backend = "bochs"
    name = "Bochs+FreeDOS"
    quit_program = QUIT_PROGRAM
    missing = staticmethod(missing)

    def __init__(self, x_display=False, **properties):
        super().__init__(**properties)
        self.x_display = x_display

    def _config(self, boot, hd, b):
        if self.drive_b == "readonly":
            floppy_b = "floppyb: 1_44=%s, status=inserted, write_protected=1" % b
        elif self.drive_b == "full":
            floppy_b = "floppyb: 1_44=%s, status=inserted" % b
        elif self.drive_b == "empty":
            floppy_b = "floppyb: type=1_44"
        else:
            floppy_b = ""
        if self.real_keys:
            bios = ["romimage: file=%s" % SEABIOS, "pci: enabled=1, chipset=i440fx, slot1=pcivga",
                    "display_library: x"]
        else:
            bios = ["romimage: file=%s, options=fastboot" % BOCHS_BIOS, "pci: enabled=1, chipset=i440fx",
                    "display_library: %s" % ("x" if self.x_display else "term")]
        return "\n".join(bios + [
            "megs: 16",
            "vgaromimage: file=%s" % VGA_BIOS,
            "vga: extension=vbe",
            "cpu: model=pentium, count=1, ips=%d, reset_on_triple_fault=0" % IPS,
            "floppya: 1_44=%s, status=inserted" % boot,
            floppy_b,
            "ata0-master: type=disk, path=%s, mode=flat, cylinders=%d, heads=%d, spt=%d, translation=none" % (
                hd, disks.CYLINDERS, disks.HEADS, disks.SECTORS),
            "boot: floppy",
            "port_e9_hack: enabled=1",
            "clock: sync=none, time0=946684800",
            "panic: action=fatal",
            "sound: driver=dummy",
            "speaker: enabled=1, mode=sound",
            "mouse: enabled=0",
            "log: %s" % os.path.join(self.work, "bochs.log"),
            ""])

    def _launch(self, boot, hd, b):
        # A killed Bochs leaves its lock beside the disk.
        for image in (boot, hd, b):
            if os.path.exists(image + ".lock"):
                os.remove(image + ".lock")
        config = os.path.join(self.work, "bochsrc")
        with open(config, "w") as f:
            f.write(self._config(boot, hd, b))
        commands = os.path.join(self.work, "debugger.rc")
        with open(commands, "w") as f:
            f.write("c\n")
        env = dict(os.environ, TERM="xterm")
        server = None
        if self.real_keys or self.x_display:
            server, display = _x_server(self.work)
            env["DISPLAY"] = display
        guest = Guest([BOCHS, "-q", "-f", config, "-rc", commands], self.work, env)
        guest.watch = LogWatch(os.path.join(self.work, "bochs.log"))
        guest.display = env.get("DISPLAY")
        guest.window = None
        if server:
            guest.closers.append(lambda: _end(server))
        return guest

    def _press(self, guest, keys):
        if guest.window is None:
            # Bochs opens its window before the guest runs, and the guest
            # has spoken by now.
            found = _xdotool(guest.display, "search", "--sync", "--name", "Bochs").split()
            if not found:
                raise RunFailed("no Bochs window on the X display %s" % guest.display)
            guest.window = found[0]
            _xdotool(guest.display, "windowfocus", "--sync", guest.window)
        _xdotool(guest.display, "key", x_keys(keys))

    def _ended_normally(self, status, stderr):
        return status == QUIT_STATUS and QUIT_TEXT in stderr


class LogWatch:
    """Reads what Bochs adds to its log; called, None while all is well,
    else what went wrong with the log's first error lines."""

    def __init__(self, path):
        self.path = path
        self.read = 0
        self.rest = b""

    def __call__(self):
        try:
            size = os.path.getsize(self.path)
        except OSError:
            return None
        if size > LOG_LIMIT:
            return "Bochs's log grew past %d KB" % (LOG_LIMIT >> 10)
        if size <= self.read:
            return None
        with open(self.path, "rb") as f:
            f.seek(self.read)
            data = self.rest + f.read(size - self.read)
        self.read = size
        whole, _, self.rest = data.rpartition(b"\n")
        errors = [m.group(0).decode(errors="replace") for m in LOG_LINE.finditer(whole) if _is_error(m)]
        if errors:
            return "Bochs's CPU went wrong:\n%s" % "\n".join(errors[:ERROR_LINES_QUOTED])
        return None


def _is_error(line):
    level, component, text = line.groups()
    if level == b"p":
        return QUIT_TEXT.encode() not in text
    return component.startswith(b"CPU")


def _x_server(work):
    """An Xvfb of the run's own on a free display; (process, DISPLAY).  Its
    screen bounds the VESA modes Bochs offers: on one of 800x600 its VESA
    BIOS lists no mode 800 pixels wide or more."""
    read, write = os.pipe()
    log = open(os.path.join(work, "xvfb.log"), "wb")
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0", "1600x1200x24"],
                              stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write,))
    log.close()
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        _end(server)
        raise RunFailed("Xvfb did not start (see %s)" % os.path.join(work, "xvfb.log"))
    return server, ":" + number


def _end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def _xdotool(display, *args):
    run = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), capture_output=True,
                         timeout=60)
    if run.returncode != 0:
        raise RunFailed("xdotool %s: %s" % (" ".join(args), run.stderr.decode(errors="replace")))
    return run.stdout.decode()
