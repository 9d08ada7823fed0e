"""The QEMU backend: Debian's qemu-system-i386 with its SeaBIOS, booting
the FreeDOS floppy (tools/dospc/freedos.py), with the work disk C: on an
LSI 53C895A SCSI controller.

On the IDE controller SeaBIOS's IDE driver, polling the disk's status,
met its 32-second timeout at FreeDOS's first read of the disk in about
one boot of eight when fifteen ran at once, whichever way QEMU read the
file (its thread pool, io_uring or O_DIRECT) and with single-threaded
TCG too; on the SCSI controller it did not.  (A virtio disk makes the VGA
BIOS hang in video mode sets.)  SeaBIOS's own log goes to the run's
seabios.log; a timeout there is noted on standard error.

Each run has its own disks, monitor socket and time limit, so parallel
runs never meet; a run that outlives its limit is killed.  The guest
talks to the host through the debug console at port E9h (QEMU's standard
output); the host presses keys with the monitor's `sendkey`, which goes
through the emulated keyboard controller and SeaBIOS's INT 09h, so
Shift+PrintScreen raises INT 05h as on a real PC.  The run ends with a
program that writes to port F4h, which ends QEMU with status 1.
"""
import os
import shlex
import shutil
import socket
import sys
import time

from tools.dospc import disks
from tools.dospc.common import RunFailed
from tools.dospc.freedos import FreeDosPC
from tools.dospc.guest import END_MARK, Guest, port_program

QEMU = "qemu-system-i386"
ACCEL = "tcg"
# mov al, 0 / out F4h, al / int 20h: QEMU ends with status 2*0+1.
QUIT_STATUS = 1
QUIT_PROGRAM = port_program([(0xE9, END_MARK)], tail=b"\xb0\x00\xe6\xf4\xcd\x20")


def missing():
    if not shutil.which(QEMU):
        return "QEMU+FreeDOS: %s is not installed (scripts/setup.sh installs qemu-system-x86)" % QEMU
    return disks.missing("QEMU+FreeDOS")


class QemuPC(FreeDosPC):
    """The FreeDOS PC's properties (freedos.py); its keys are always real."""
    backend = "qemu"
    name = "QEMU+FreeDOS"
    quit_program = QUIT_PROGRAM
    missing = staticmethod(missing)

    def __init__(self, **properties):
        super().__init__(**properties)
        self.monitor_path = os.path.join(self.work, "monitor.sock")
        self.bios_log = os.path.join(self.work, "seabios.log")

    def _launch(self, boot, hd, b):
        for leftover in (self.bios_log, self.monitor_path):     # of a boot before
            if os.path.exists(leftover):
                os.remove(leftover)
        drives = ["-drive", "file=%s,format=raw,if=floppy,index=0" % boot]
        if self.drive_b == "readonly":
            drives += ["-drive", "file=%s,format=raw,if=floppy,index=1,readonly=on" % b]
        elif self.drive_b == "full":
            drives += ["-drive", "file=%s,format=raw,if=floppy,index=1" % b]
        elif self.drive_b == "empty":
            drives += ["-drive", "if=floppy,index=1"]
        drives += ["-device", "lsi53c895a,id=scsi0",
                   "-drive", "file=%s,format=raw,if=none,id=work" % hd,
                   "-device", "scsi-hd,bus=scsi0.0,drive=work"]
        command = [QEMU, "-accel", os.environ.get("VSNAP_QEMU_ACCEL", ACCEL), "-display", "none", "-m", "16",
                   "-boot", "a", "-no-reboot",
                   "-chardev", "file,id=bioslog,path=%s" % self.bios_log,
                   "-device", "isa-debugcon,iobase=0x402,chardev=bioslog",
                   *drives,
                   "-monitor", "unix:%s,server=on,wait=off" % self.monitor_path,
                   "-debugcon", "stdio", "-global", "isa-debugcon.iobase=0xe9",
                   "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
                   "-serial", "none", "-parallel", "none", "-nic", "none"] + shlex.split(
                       os.environ.get("VSNAP_QEMU_ARGS", ""))
        guest = Guest(command, self.work)
        guest.monitor = None
        guest.closers.append(lambda: guest.monitor and guest.monitor.close())
        return guest

    def _press(self, guest, keys):
        if guest.monitor is None:
            # QEMU listens on the socket before the guest runs, and the
            # guest has spoken by now; the retries only cover a slow start.
            for _ in range(100):
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                try:
                    s.connect(self.monitor_path)
                    guest.monitor = s
                    break
                except OSError:
                    s.close()
                    time.sleep(0.05)
            else:
                raise RunFailed("no QEMU monitor at %s" % self.monitor_path)
            guest.monitor.settimeout(30)
            _prompt(guest.monitor)
        guest.monitor.sendall(b"sendkey %s\n" % keys.encode("ascii"))
        _prompt(guest.monitor)

    def _timeouts(self):
        try:
            with open(self.bios_log, "rb") as f:
                return f.read().count(b"Timeout at")
        except OSError:
            return 0

    def _stall_note(self, guest):
        count = self._timeouts()
        return " (SeaBIOS met %d disk timeout(s))" % count if count else ""

    def _after_run(self, guest):
        self.bios_timeouts = self._timeouts()
        if self.bios_timeouts:
            sys.stderr.write("note: SeaBIOS met %d disk timeout(s) in this run (32 s each)\n" % self.bios_timeouts)

    def _ended_normally(self, status, stderr):
        return status == QUIT_STATUS


def _prompt(monitor):
    data = b""
    while not data.endswith(b"(qemu) "):
        chunk = monitor.recv(4096)
        if not chunk:
            raise RunFailed("the QEMU monitor closed")
        data += chunk
    if b"error" in data.lower() or b"invalid" in data.lower():
        raise RunFailed("monitor: %s" % data.decode(errors="replace"))
