"""The work folders of failed runs on the FreeDOS PCs, kept for a look:
a copy of the folder (disks, emulator logs, drive C:'s files) under
BUILD/failed-runs, named in the failure.  Only failed runs are kept, and
only the KEEP newest of them, so that a build folder does not fill the
disk however often runs fail; a log longer than LOG_HEAD bytes keeps its
head (what led to the fault) and a line that says how much was cut."""
import os
import shutil
import time

from tools.dospc.common import BUILD

FOLDER = os.path.join(BUILD, "failed-runs")
KEEP = 12
LOG_HEAD = 1 << 20
LOG_ENDINGS = (".log", ".err")


def keep(work):
    """Copies `work` under FOLDER; the copy's path."""
    os.makedirs(FOLDER, exist_ok=True)
    kept = os.path.join(FOLDER, time.strftime("%Y%m%d-%H%M%S-") + os.path.basename(work))
    shutil.copytree(work, kept, ignore=lambda folder, names: [n for n in names if _later(folder, n, work)])
    for name in os.listdir(work):
        if name.endswith(LOG_ENDINGS):
            _copy_head(os.path.join(work, name), os.path.join(kept, name))
    _drop_oldest()
    return kept


def _later(folder, name, work):
    """Left out of the copy: the logs, copied after it, and what is no
    file or folder (QEMU's monitor socket)."""
    path = os.path.join(folder, name)
    return (folder == work and name.endswith(LOG_ENDINGS)) or not (os.path.isfile(path) or os.path.isdir(path))


def _copy_head(source, target):
    size = os.path.getsize(source)
    with open(source, "rb") as f:
        head = f.read(LOG_HEAD)
    with open(target, "wb") as f:
        f.write(head)
        if size > LOG_HEAD:
            f.write(b"\n[dospc: %d more bytes of the log cut]\n" % (size - LOG_HEAD))


def _drop_oldest():
    try:
        names = sorted(os.listdir(FOLDER))
    except OSError:
        return
    for name in names[:-KEEP]:
        shutil.rmtree(os.path.join(FOLDER, name), ignore_errors=True)
