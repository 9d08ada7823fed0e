"""The QEMU backend: Debian's qemu-system-i386 with its SeaBIOS, booting the
FreeDOS floppy as drive A:, with drive C: a FAT16 hard disk that holds the
run's files.  The hard disk is an IDE disk.  Now and then (a few boots in a
hundred, more on a busy host) SeaBIOS's IDE driver meets its 32-second
timeout at FreeDOS's first read of it and then goes on; a virtio or AHCI
disk avoids that but makes the VGA BIOS hang in video mode sets.

The FreeDOS floppy is test data from outside the repository:
../shared/freedos/fdboot144.img.gz from the repository root, or the file
that VSNAP_FREEDOS_IMAGE names (gzip or raw).  Each run gets its own copies
of both disks, its own monitor socket and its own time limit, so parallel
runs never meet; a run that outlives its limit is killed.

The guest talks to the host through the debug console at port E9h (QEMU's
standard output here); the host presses keys with the monitor's `sendkey`,
which goes through the emulated keyboard controller and SeaBIOS's INT 09h,
so Shift+PrintScreen raises INT 05h as on a real PC.  The batch file ends
with a program that writes to port F4h, which ends QEMU with status 1.
"""
import atexit
import glob
import gzip
import os
import re
import shlex
import shutil
import socket
import struct
import subprocess
import tempfile
import sys
import threading
import time

from tools.dospc.common import ROOT, BasePC, Result, RunFailed, Unavailable, batch_lines, write_batch
from tools.dospc.events import Press, Wait

IMAGE_VARIABLE = "VSNAP_FREEDOS_IMAGE"
DEFAULT_IMAGE = os.path.join(os.path.dirname(ROOT), "shared", "freedos", "fdboot144.img.gz")
QEMU = "qemu-system-i386"
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")

# mov al, 0 / out F4h, al / int 20h: QEMU ends with status 2*0+1.
QUIT_COM = b"\xb0\x00\xe6\xf4\xcd\x20"
QUIT_STATUS = 1
ACCEL = "tcg"

# The hard disk: one FAT16 partition on 65 cylinders of 16 heads and 63
# sectors (32 MB), starting at sector 63 as DOS's FDISK puts it.
HEADS, SECTORS, CYLINDERS = 16, 63, 65
PART_START = SECTORS
HD_OFFSET = PART_START * 512
FLOPPY_BYTES = 1474560


def image_path():
    return os.environ.get(IMAGE_VARIABLE, DEFAULT_IMAGE)


def missing():
    if not shutil.which(QEMU):
        return "QEMU+FreeDOS: %s is not installed (scripts/setup.sh installs qemu-system-x86)" % QEMU
    if not shutil.which("mcopy"):
        return "QEMU+FreeDOS: mtools is not installed (scripts/setup.sh)"
    if not os.path.exists(image_path()):
        return "QEMU+FreeDOS: no FreeDOS floppy at %s (set %s to its path)" % (
            os.path.normpath(image_path()), IMAGE_VARIABLE)
    return None


def mtools(*args):
    run = subprocess.run(list(args), env=MTOOLS_ENV, capture_output=True)
    if run.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(args), run.stderr.decode(errors="replace")))
    return run.stdout


_templates = {}
_templates_lock = threading.Lock()


def _template_dir():
    with _templates_lock:
        if "dir" not in _templates:
            _templates["dir"] = tempfile.mkdtemp(prefix="vsnap-qemu-templates-")
            atexit.register(shutil.rmtree, _templates["dir"], True)
        return _templates["dir"]


def _boot_floppy_template():
    """The FreeDOS floppy, unpacked once per process."""
    with _templates_lock:
        if "boot" in _templates:
            return _templates["boot"]
    source = image_path()
    if missing():
        raise Unavailable(missing())
    with open(source, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    path = os.path.join(_template_dir(), "freedos.img")
    with open(path, "wb") as f:
        f.write(data)
    with _templates_lock:
        _templates["boot"] = path
    return path


def _chs(lba):
    c, h, s = lba // (HEADS * SECTORS), (lba // SECTORS) % HEADS, lba % SECTORS + 1
    return bytes([h, ((c >> 2) & 0xC0) | s, c & 0xFF])


def _hard_disk_template():
    with _templates_lock:
        if "hd" in _templates:
            return _templates["hd"]
    total = HEADS * SECTORS * CYLINDERS
    count = total - PART_START
    mbr = bytearray(512)
    mbr[446:462] = b"\x80" + _chs(PART_START) + b"\x06" + _chs(total - 1) + struct.pack("<II", PART_START, count)
    mbr[510:512] = b"\x55\xaa"
    path = os.path.join(_template_dir(), "hd.img")
    with open(path, "wb") as f:
        f.write(mbr)
        f.truncate(total * 512)
    mtools("mformat", "-i", "%s@@%d" % (path, HD_OFFSET), "-T", str(count), "-h", str(HEADS), "-s", str(SECTORS),
           "-H", str(PART_START), "-v", "WORK", "::")
    with _templates_lock:
        _templates["hd"] = path
    return path


def blank_floppy(path, files=None, fill=None):
    """A formatted 1.44 MB floppy with `files` (name: bytes) on it; with
    `fill`, FILL.DAT then takes all but that many bytes of free space."""
    if os.path.exists(path):
        os.remove(path)
    with open(path, "wb") as f:
        f.truncate(FLOPPY_BYTES)
    mtools("mformat", "-i", path, "-f", "1440", "-v", "DISK", "::")
    staging = tempfile.mkdtemp(prefix="vsnap-floppy-")
    try:
        for name, data in (files or {}).items():
            local = os.path.join(staging, name)
            with open(local, "wb") as f:
                f.write(data)
            mtools("mcopy", "-i", path, local, "::" + name)
        if fill is not None:
            free = free_bytes(path, "")
            size = max(0, free - fill)
            local = os.path.join(staging, "FILL.DAT")
            with open(local, "wb") as f:
                f.write(bytes([0x5A]) * size)
            mtools("mcopy", "-i", path, local, "::FILL.DAT")
    finally:
        shutil.rmtree(staging, ignore_errors=True)


def free_bytes(image, offset=""):
    text = mtools("mdir", "-i", image + offset, "::").decode(errors="replace")
    return int(re.search(r"([\d ]+) bytes free", text).group(1).replace(" ", ""))


class QemuPC(BasePC):
    """Properties: no EMS, no upper memory (the floppy has no memory
    manager); `drive_b` None (no drive B: given), "readonly" (an empty
    write-protected floppy), "empty" (a drive with no disk) or "full"
    (a floppy with KEEP.TXT and FILL.DAT, `full_free` bytes left free);
    `dos_version` (major, minor) as FreeDOS reports it (VERSION= in
    CONFIG.SYS)."""
    backend = "qemu"
    drive = "C"

    def __init__(self, ems=False, umb=False, xms=False, dos_version=None, drive_b=None, full_free=4096,
                 timeout=480, **dosbox_only):
        if ems or umb:
            raise Unavailable("QEMU+FreeDOS: no %s (the floppy has no memory manager)" % (
                "EMS" if ems else "upper memory"))
        if drive_b not in (None, "readonly", "empty", "full"):
            raise Unavailable("QEMU+FreeDOS: no drive B: of kind %r" % (drive_b,))
        reason = missing()
        if reason:
            raise Unavailable(reason)
        self.work = tempfile.mkdtemp(prefix="vsnap-qemu-")
        super().__init__(os.path.join(self.work, "C"))
        os.makedirs(self.folder)
        self.b_folder = os.path.join(self.work, "B")
        self.dos_version = dos_version
        self.drive_b = drive_b
        self.full_free = full_free
        self.timeout = timeout
        self.stderr = b""
        self.floppy_files = {}

    def add_floppy_file(self, name, data):
        """Puts a file onto the FreeDOS floppy, drive A: (NAME or DIR\\NAME)."""
        self.floppy_files[name] = data

    def cleanup(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def _disks(self, commands, setup):
        boot = os.path.join(self.work, "a.img")
        shutil.copyfile(_boot_floppy_template(), boot)
        autoexec = os.path.join(self.work, "AUTOEXEC.BAT")
        write_batch(autoexec, ["@echo off", "C:", "cd \\", "call C:\\RUN.BAT", "A:\\QUIT.COM"])
        quit_com = os.path.join(self.work, "QUIT.COM")
        with open(quit_com, "wb") as f:
            f.write(QUIT_COM)
        mtools("mcopy", "-o", "-i", boot, autoexec, quit_com, "::")
        made = set()
        for name, data in sorted(self.floppy_files.items()):
            parts = name.split("\\")
            for i in range(1, len(parts)):
                directory = "/".join(parts[:i])
                if directory not in made:
                    mtools("mmd", "-i", boot, "::" + directory)
                    made.add(directory)
            local = os.path.join(self.work, "floppy.tmp")
            with open(local, "wb") as f:
                f.write(data)
            mtools("mcopy", "-o", "-i", boot, local, "::" + "/".join(parts))
        if self.dos_version:
            config = mtools("mtype", "-i", boot, "::CONFIG.SYS").replace(b"\r\n", b"\n")
            config = b"VERSION=%d.%d\n" % self.dos_version + config
            local = os.path.join(self.work, "CONFIG.SYS")
            with open(local, "wb") as f:
                f.write(config.replace(b"\n", b"\r\n"))
            mtools("mcopy", "-o", "-i", boot, local, "::CONFIG.SYS")

        write_batch(self.path("RUN.BAT"), batch_lines(commands, setup))
        hd = os.path.join(self.work, "c.img")
        shutil.copyfile(_hard_disk_template(), hd)
        entries = sorted(glob.glob(os.path.join(self.folder, "*")))
        if entries:
            mtools("mcopy", "-s", "-o", "-i", "%s@@%d" % (hd, HD_OFFSET), *entries, "::")

        drives = ["-drive", "file=%s,format=raw,if=floppy,index=0" % boot]
        b = os.path.join(self.work, "b.img")
        if self.drive_b == "readonly":
            blank_floppy(b)
            drives += ["-drive", "file=%s,format=raw,if=floppy,index=1,readonly=on" % b]
        elif self.drive_b == "full":
            blank_floppy(b, {"KEEP.TXT": KEEP_TEXT}, fill=self.full_free)
            drives += ["-drive", "file=%s,format=raw,if=floppy,index=1" % b]
        elif self.drive_b == "empty":
            drives += ["-drive", "if=floppy,index=1"]
        drives += ["-drive", "file=%s,format=raw,if=ide,index=0" % hd]
        return hd, b, drives

    def _unpack(self, hd, b):
        shutil.rmtree(self.folder)
        os.makedirs(self.folder)
        if mtools("mdir", "-b", "-i", "%s@@%d" % (hd, HD_OFFSET), "::").strip():
            mtools("mcopy", "-s", "-n", "-i", "%s@@%d" % (hd, HD_OFFSET), "::*", self.folder)
        if self.drive_b in ("full", "readonly"):
            os.makedirs(self.b_folder, exist_ok=True)
            if mtools("mdir", "-b", "-i", b, "::").strip():
                mtools("mcopy", "-s", "-n", "-i", b, "::*", self.b_folder)
            self.b_free = free_bytes(b)

    def run(self, commands, setup=(), events=()):
        """Boots FreeDOS, runs the commands from C:\\RUN.BAT while the host
        carries out `events` in order, and returns a Result once the guest
        has ended QEMU.  Raises RunFailed when a Wait is not met in time,
        the run outlives its limit, or QEMU ends otherwise."""
        hd, b, drives = self._disks(commands, setup)
        monitor_path = os.path.join(self.work, "monitor.sock")
        bios_log = os.path.join(self.work, "seabios.log")
        command = [QEMU, "-accel", os.environ.get("VSNAP_QEMU_ACCEL", ACCEL), "-display", "none", "-m", "16",
                   "-boot", "a", "-no-reboot",
                   "-chardev", "file,id=bioslog,path=%s" % bios_log, "-device", "isa-debugcon,iobase=0x402,chardev=bioslog",
                   *drives,
                   "-monitor", "unix:%s,server=on,wait=off" % monitor_path,
                   "-debugcon", "stdio", "-global", "isa-debugcon.iobase=0xe9",
                   "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
                   "-serial", "none", "-parallel", "none", "-nic", "none"] + shlex.split(
                       os.environ.get("VSNAP_QEMU_ARGS", ""))
        guest = _Guest(command, self.work)
        matches = []
        try:
            deadline = time.monotonic() + self.timeout
            for step in events:
                if isinstance(step, Wait):
                    matches.append(guest.wait(step, min(deadline, time.monotonic() + step.timeout)))
                elif isinstance(step, Press):
                    guest.press(monitor_path, step.keys)
                else:
                    raise TypeError(step)
            status = guest.finish(deadline)
        except RunFailed as e:
            guest.kill()
            raise RunFailed("%s\nthe guest wrote to port E9h:\n%s\nQEMU said: %s" % (
                e, guest.log().decode("ascii", "replace"), guest.stderr_text())) from None
        finally:
            guest.kill()
        self.stderr = guest.stderr_text()
        with open(bios_log, "rb") as f:
            self.bios_timeouts = f.read().count(b"Timeout at")
        if self.bios_timeouts:
            sys.stderr.write("note: SeaBIOS met %d disk timeout(s) in this run (32 s each)\n" % self.bios_timeouts)
        if status != QUIT_STATUS:
            raise RunFailed("QEMU ended with status %s before the end of the run: %s" % (status, self.stderr))
        self._unpack(hd, b)
        return Result(self.folder, len(commands), guest.log(), matches)


KEEP_TEXT = b"This file was on the disk before the capture.\r\n" * 20


class _Guest:
    """One QEMU process, the reader of its debug console and its monitor."""

    def __init__(self, command, work):
        self.err = open(os.path.join(work, "qemu.err"), "w+b")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.err)
        self.buffer = bytearray()
        self.position = 0
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.monitor = None

    def _read(self):
        while True:
            data = self.process.stdout.read1(4096)
            with self.changed:
                if data:
                    self.buffer += data
                self.changed.notify_all()
            if not data:
                return

    def log(self):
        with self.changed:
            return bytes(self.buffer)

    def stderr_text(self):
        if self.err.closed:
            return ""
        self.err.flush()
        self.err.seek(0)
        return self.err.read().decode(errors="replace").strip()

    def wait(self, step, deadline):
        with self.changed:
            while True:
                m = step.pattern.search(self.buffer, self.position)
                if m:
                    self.position = m.end()
                    return m
                left = deadline - time.monotonic()
                if left <= 0:
                    raise RunFailed("timed out in %r" % step)
                if not self.reader.is_alive():
                    raise RunFailed("QEMU ended in %r" % step)
                self.changed.wait(min(left, 1.0))

    def press(self, path, keys):
        if self.monitor is None:
            # QEMU listens on the socket before the guest runs, and the
            # guest has spoken by now; the retries only cover a slow start.
            for _ in range(100):
                try:
                    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    s.connect(path)
                    self.monitor = s
                    break
                except OSError:
                    s.close()
                    time.sleep(0.05)
            else:
                raise RunFailed("no QEMU monitor at %s" % path)
            self.monitor.settimeout(30)
            self._prompt()
        self.monitor.sendall(b"sendkey %s\n" % keys.encode("ascii"))
        self._prompt()

    def _prompt(self):
        data = b""
        while not data.endswith(b"(qemu) "):
            chunk = self.monitor.recv(4096)
            if not chunk:
                raise RunFailed("the QEMU monitor closed")
            data += chunk
        if b"error" in data.lower() or b"invalid" in data.lower():
            raise RunFailed("monitor: %s" % data.decode(errors="replace"))

    def finish(self, deadline):
        try:
            return self.process.wait(max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            raise RunFailed("the run did not end in time") from None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.monitor:
            self.monitor.close()
            self.monitor = None
        self.reader.join(5)
        self.process.stdout.close()
        self.err.close()
