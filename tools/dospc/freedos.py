"""What the FreeDOS PCs (QEMU and Bochs) share: a run boots the FreeDOS
floppy as drive A: with the run's AUTOEXEC.BAT, runs C:\\RUN.BAT from the
work disk C: that holds the run's files, and ends the emulator; the host
meanwhile waits for the guest's lines on port E9h and presses keys.

A backend gives the emulator's command line (`_launch`), its way of
pressing keys (`_press`), the program that ends it (`quit_program`) and
what a normal end looks like (`_ended_normally`).  A guest that has not
started the run's commands within BOOT_BOUND seconds is booted once
more, with a note on standard error.
"""
import os
import shutil
import sys
import tempfile
import time

from tools.dospc import disks
from tools.dospc.common import BasePC, Result, RunFailed, Unavailable, batch_lines, write_batch
from tools.dospc.events import Press, Wait
from tools.dospc.guest import BOOT_MARK, port_program

# A boot takes one or two seconds, more on a loaded host; SeaBIOS's disk
# timeout is 32 s, so a boot stalled by it is caught before it ends.
BOOT_BOUND = 25
BOOT_PROGRAM = port_program([(0xE9, BOOT_MARK)])


class FreeDosPC(BasePC):
    """Properties: `ems` and `umb`, EMS 4.0 and upper memory blocks from
    JemmEx (V86 mode, its own XMS driver), booted from the FreeDOS floppy
    that has it: both (JemmEx's defaults), EMS alone (NORAM) or upper
    memory alone (NOEMS: INT 67h then answers as "EMMQXXX0", no frame);
    neither, the floppy without a memory manager; `ems_frame` False, EMS
    without a page frame (FRAME=NONE); `drive_b` None (no drive B:
    given), "readonly" (an empty write-protected floppy), "empty" (a
    drive with no disk) or "full" (a floppy with KEEP.TXT and FILL.DAT,
    `full_free` bytes left free);
    `dos_version` (major, minor) as FreeDOS reports it (VERSION= in
    CONFIG.SYS); `real_keys`, a PC whose keys the host presses (Press
    events) and whose BIOS raises INT 05h for Shift+PrintScreen."""
    drive = "C"
    name = None            # the PC in messages
    quit_program = None    # ends the emulator after the run

    def __init__(self, ems=False, umb=False, xms=False, dos_version=None, drive_b=None, full_free=4096,
                 real_keys=False, timeout=480, ems_frame=True, **dosbox_only):
        if drive_b not in (None, "readonly", "empty", "full"):
            raise Unavailable("%s: no drive B: of kind %r" % (self.name, drive_b))
        if not ems_frame and not ems:
            raise Unavailable("%s: no page frame is a setting of EMS (ems=True)" % self.name)
        self.memory_manager = ems or umb
        self.manager_options = []       # added to the line that loads JemmEx
        if self.memory_manager:
            self.manager_options = ([] if ems else ["NOEMS"]) + ([] if umb else ["NORAM"]) + (
                [] if ems_frame else ["FRAME=NONE"])
        reason = self.missing() or (self.memory_manager and disks.missing_memory_manager(self.name))
        if reason:
            raise Unavailable(reason)
        self.work = tempfile.mkdtemp(prefix="vsnap-%s-" % self.backend)
        super().__init__(os.path.join(self.work, "C"))
        os.makedirs(self.folder)
        self.b_folder = os.path.join(self.work, "B")
        self.b_image = os.path.join(self.work, "b.img")     # drive B:'s disk after a run
        self.dos_version = dos_version
        self.drive_b = drive_b
        self.full_free = full_free
        self.real_keys = real_keys
        self.timeout = timeout
        self.stderr = ""
        self.floppy_files = {}

    @staticmethod
    def missing():
        raise NotImplementedError

    def add_floppy_file(self, name, data):
        """Puts a file onto the FreeDOS floppy, drive A: (NAME or DIR\\NAME)."""
        self.floppy_files[name] = data

    def cleanup(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def _disks(self, commands, setup):
        """a.img, c.img and, for a drive B: with a disk, b.img in the work
        folder, made afresh."""
        boot = os.path.join(self.work, "a.img")
        shutil.copyfile(disks.boot_floppy_template(self.memory_manager), boot)
        staging = os.path.join(self.work, "staging")
        os.makedirs(staging, exist_ok=True)
        files = dict(self.floppy_files)
        files["AUTOEXEC.BAT"] = "\r\n".join(
            ["@echo off", "A:\\BOOTED.COM", "C:", "cd \\", "call C:\\RUN.BAT", "A:\\QUIT.COM", ""]).encode("ascii")
        files["BOOTED.COM"] = BOOT_PROGRAM
        files["QUIT.COM"] = self.quit_program
        if self.dos_version or self.manager_options:
            config = disks.mtools("mtype", "-i", boot, "::CONFIG.SYS").replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            if self.dos_version:
                config = b"VERSION=%d.%d\r\n" % self.dos_version + config
            if self.manager_options:
                config = disks.config_with_manager_options(config, self.manager_options)
            files["CONFIG.SYS"] = config
        disks.put_files(boot, files, staging)

        write_batch(self.path("RUN.BAT"), batch_lines(commands, setup))
        hd = os.path.join(self.work, "c.img")
        shutil.copyfile(disks.work_disk_template(), hd)
        disks.copy_folder_in(disks.partition(hd), self.folder)

        b = self.b_image
        if self.drive_b == "readonly":
            disks.blank_floppy(b)
        elif self.drive_b == "full":
            disks.blank_floppy(b, {"KEEP.TXT": disks.KEEP_TEXT}, fill=self.full_free)
        return boot, hd, b

    def _unpack(self, hd, b):
        disks.copy_folder_out(disks.partition(hd), self.folder)
        if self.drive_b in ("full", "readonly"):
            disks.copy_folder_out(b, self.b_folder)
            self.b_free = disks.free_bytes(b)

    def run(self, commands, setup=(), events=()):
        """Boots FreeDOS, runs the commands from C:\\RUN.BAT while the host
        carries out `events` in order, and returns a Result once the guest
        has ended the emulator.  Raises RunFailed when a Wait is not met in
        time, the run outlives its limit, or the emulator ends otherwise."""
        if any(isinstance(step, Press) for step in events) and not self.real_keys:
            raise Unavailable("%s: a run that presses keys needs PC(..., real_keys=True)" % self.name)
        for attempt in (1, 2):
            boot, hd, b = self._disks(commands, setup)
            started = time.monotonic()
            deadline = started + self.timeout
            guest = self._launch(boot, hd, b)
            try:
                if not guest.booted(min(deadline, started + BOOT_BOUND)):
                    stall = "%s: the guest did not boot within %d s%s" % (
                        self.name, BOOT_BOUND, self._stall_note(guest))
                    if attempt == 1 and guest.process.poll() is None:
                        sys.stderr.write("note: %s; booting it again\n" % stall)
                        sys.stderr.flush()
                        continue
                    raise RunFailed(stall)
                matches = []
                for step in events:
                    if isinstance(step, Wait):
                        matches.append(guest.wait(step, min(deadline, time.monotonic() + step.timeout)))
                    elif isinstance(step, Press):
                        self._press(guest, step.keys)
                    else:
                        raise TypeError(step)
                status = guest.finish(deadline)
                self.stderr = guest.stderr_text()
                self._after_run(guest)
                if not guest.ended() or not self._ended_normally(status, self.stderr):
                    raise RunFailed("%s ended with status %s before the end of the run" % (self.name, status))
                break
            except RunFailed as e:
                guest.kill()
                raise RunFailed("%s\nthe guest wrote to port E9h:\n%s\n%s said: %s" % (
                    e, guest.log().decode("ascii", "replace"), self.name, guest.stderr_text())) from None
            finally:
                guest.close()
        self._unpack(hd, b)
        return Result(self.folder, len(commands), guest.log(), matches)

    def _stall_note(self, guest):
        """What the backend knows of a boot that did not come (e.g. ': ...')."""
        return ""

    def _after_run(self, guest):
        """Notes on a run that ended."""
