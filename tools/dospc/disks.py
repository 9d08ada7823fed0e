"""The disks of the FreeDOS PCs (QEMU and Bochs), made with mtools: the
FreeDOS boot floppy (drive A:), the FAT16 work disk (drive C:) and the
floppies of drive B:.

The FreeDOS floppy is test data from outside the repository:
../shared/freedos/fdboot144.img.gz from the repository root, or the file
that VSNAP_FREEDOS_IMAGE names (gzip or raw).  The PCs with a memory
manager boot the same floppy with JemmEx on it and a CONFIG.SYS that
loads it: ../shared/jemm/fdboot144-jemmex.img.gz, or the file that
VSNAP_JEMMEX_IMAGE names.

The unpacked floppy and the empty work disk are templates that each run
copies.  They are made once for all the processes that share a build
(ctest runs each test module as a process of its own, and a process may
run PCs from several threads): under a thread lock and a file lock, each
written under a temporary name and renamed into place, so that no run
ever copies half a template.  They are kept in BUILD/dospc-templates,
named after what they are made from.
"""
import fcntl
import gzip
import hashlib
import os
import re
import shutil
import struct
import subprocess
import tempfile
import threading

from tools.dospc.common import BUILD, ROOT

IMAGE_VARIABLE = "VSNAP_FREEDOS_IMAGE"
DEFAULT_IMAGE = os.path.join(os.path.dirname(ROOT), "shared", "freedos", "fdboot144.img.gz")
JEMMEX_VARIABLE = "VSNAP_JEMMEX_IMAGE"
DEFAULT_JEMMEX_IMAGE = os.path.join(os.path.dirname(ROOT), "shared", "jemm", "fdboot144-jemmex.img.gz")
# The line of the JemmEx floppy's CONFIG.SYS that loads the manager; a
# PC's variant adds its options to it.
JEMMEX_LINE = b"DEVICE=A:\\JEMMEX.EXE"
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")

# The work disk: one FAT16 partition on 65 cylinders of 16 heads and 63
# sectors (32 MB), starting at sector 63 as DOS's FDISK puts it.
HEADS, SECTORS, CYLINDERS = 16, 63, 65
PART_START = SECTORS
HD_OFFSET = PART_START * 512
FLOPPY_BYTES = 1474560

KEEP_TEXT = b"This file was on the disk before the capture.\r\n" * 20


def image_path(memory_manager=False):
    if memory_manager:
        return os.environ.get(JEMMEX_VARIABLE, DEFAULT_JEMMEX_IMAGE)
    return os.environ.get(IMAGE_VARIABLE, DEFAULT_IMAGE)


def missing_memory_manager(pc_name):
    """None when the JemmEx floppy is there; else why not, as one line."""
    if not os.path.exists(image_path(True)):
        return "%s: no FreeDOS floppy with JemmEx at %s (set %s to its path)" % (
            pc_name, os.path.normpath(image_path(True)), JEMMEX_VARIABLE)
    return None


def config_with_manager_options(config, options):
    """CONFIG.SYS (bytes) with `options` added to the line that loads JemmEx."""
    lines = config.split(b"\r\n")
    found = [i for i, line in enumerate(lines) if line.upper().startswith(JEMMEX_LINE)]
    if len(found) != 1:
        raise RuntimeError("the JemmEx floppy's CONFIG.SYS has %d lines that load JemmEx" % len(found))
    lines[found[0]] = b" ".join([lines[found[0]]] + [o.encode("ascii") for o in options])
    return b"\r\n".join(lines)


def missing(pc_name):
    """What the FreeDOS PCs need besides their emulator, as one line; None
    when it is all there."""
    if not shutil.which("mcopy"):
        return "%s: mtools is not installed (scripts/setup.sh)" % pc_name
    if not os.path.exists(image_path()):
        return "%s: no FreeDOS floppy at %s (set %s to its path)" % (
            pc_name, os.path.normpath(image_path()), IMAGE_VARIABLE)
    return None


def mtools(*args):
    run = subprocess.run(list(args), env=MTOOLS_ENV, capture_output=True)
    if run.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(args), run.stderr.decode(errors="replace")))
    return run.stdout


def partition(image):
    """The work disk's FAT partition, as mtools names it."""
    return "%s@@%d" % (image, HD_OFFSET)


_template_lock = threading.Lock()


def _template_dir():
    base = BUILD if os.path.isdir(BUILD) else tempfile.gettempdir()
    path = os.path.join(base, "dospc-templates")
    os.makedirs(path, exist_ok=True)
    return path


def template(name, make, directory=None):
    """The template NAME (in `directory`, the templates' folder unless
    said), made by make(path) unless it is there already."""
    directory = directory or _template_dir()
    path = os.path.join(directory, name)
    with _template_lock:
        if os.path.exists(path):
            return path
        with open(os.path.join(directory, "lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(path):
                handle, partial = tempfile.mkstemp(prefix=name + ".", dir=directory)
                os.close(handle)
                try:
                    make(partial)
                    os.replace(partial, path)
                finally:
                    if os.path.exists(partial):
                        os.remove(partial)
    return path


def boot_floppy_template(memory_manager=False):
    """The FreeDOS floppy (with JemmEx on it for a PC with a memory
    manager), unpacked; named after a digest of its source."""
    with open(image_path(memory_manager), "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)

    def make(path):
        with open(path, "wb") as f:
            f.write(data)

    return template("freedos-%s.img" % hashlib.sha256(data).hexdigest()[:16], make)


def _chs(lba):
    c, h, s = lba // (HEADS * SECTORS), (lba // SECTORS) % HEADS, lba % SECTORS + 1
    return bytes([h, ((c >> 2) & 0xC0) | s, c & 0xFF])


def work_disk_template():
    """The empty work disk: a partition table and a FAT16 file system."""
    total = HEADS * SECTORS * CYLINDERS
    count = total - PART_START

    def make(path):
        mbr = bytearray(512)
        mbr[446:462] = (b"\x80" + _chs(PART_START) + b"\x06" + _chs(total - 1) +
                        struct.pack("<II", PART_START, count))
        mbr[510:512] = b"\x55\xaa"
        with open(path, "wb") as f:
            f.write(mbr)
            f.truncate(total * 512)
        mtools("mformat", "-i", partition(path), "-T", str(count), "-h", str(HEADS), "-s", str(SECTORS),
               "-H", str(PART_START), "-v", "WORK", "::")

    return template("work-%dx%dx%d.img" % (CYLINDERS, HEADS, SECTORS), make)


def put_files(image, files, staging):
    """Copies `files` (NAME or DIR\\NAME: bytes) onto the image, making
    the directories; `staging` is a host folder for the copies."""
    made = set()
    local = os.path.join(staging, "file.tmp")
    for name, data in sorted(files.items()):
        parts = name.split("\\")
        for i in range(1, len(parts)):
            directory = "/".join(parts[:i])
            if directory not in made:
                mtools("mmd", "-i", image, "::" + directory)
                made.add(directory)
        with open(local, "wb") as f:
            f.write(data)
        mtools("mcopy", "-o", "-i", image, local, "::" + "/".join(parts))
    if os.path.exists(local):
        os.remove(local)


def copy_folder_in(image, folder):
    """The files and subfolders of a host folder onto the image's root."""
    entries = sorted(os.path.join(folder, name) for name in os.listdir(folder))
    if entries:
        mtools("mcopy", "-s", "-o", "-i", image, *entries, "::")


def copy_folder_out(image, folder):
    """All files of the image into a host folder (emptied first)."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    if mtools("mdir", "-b", "-i", image, "::").strip():
        mtools("mcopy", "-s", "-n", "-i", image, "::*", folder)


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
        put_files(path, files or {}, staging)
        if fill is not None:
            put_files(path, {"FILL.DAT": bytes([0x5A]) * max(0, free_bytes(path) - fill)}, staging)
    finally:
        shutil.rmtree(staging, ignore_errors=True)


def free_bytes(image):
    text = mtools("mdir", "-i", image, "::").decode(errors="replace")
    return int(re.search(r"([\d ]+) bytes free", text).group(1).replace(" ", ""))
