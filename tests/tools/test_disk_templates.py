"""The FreeDOS PCs' disk templates are made once however many threads and
processes ask for them at the same time, and no one that asks is handed
a template half made."""
import multiprocessing
import os
import shutil
import tempfile
import threading
import time
import unittest

from tools.dospc import disks

SIZE = 1 << 20
THREADS = 6
PROCESSES = 3


def slow_make(log):
    """A make() that takes a while and notes each time it runs."""
    def make(path):
        with open(log, "a") as f:
            f.write("made\n")
        with open(path, "wb") as f:
            for _ in range(16):
                f.write(bytes(SIZE // 16))
                f.flush()
                time.sleep(0.01)
    return make


def ask_from_threads(directory, log):
    """THREADS threads ask at once; the sizes each was handed."""
    sizes = []
    start = threading.Barrier(THREADS)

    def ask():
        start.wait()
        sizes.append(os.path.getsize(disks.template("t.img", slow_make(log), directory)))

    threads = [threading.Thread(target=ask) for _ in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sizes


class Templates(unittest.TestCase):
    def test_made_once_for_threads_and_processes(self):
        directory = tempfile.mkdtemp(prefix="vsnap-templates-")
        self.addCleanup(shutil.rmtree, directory, True)
        log = os.path.join(directory, "made.log")
        with multiprocessing.get_context("spawn").Pool(PROCESSES) as pool:
            sizes = sum(pool.starmap(ask_from_threads, [(directory, log)] * PROCESSES), [])
        self.assertEqual(sizes, [SIZE] * THREADS * PROCESSES)
        with open(log) as f:
            self.assertEqual(f.read(), "made\n")
        self.assertEqual(sorted(os.listdir(directory)), ["lock", "made.log", "t.img"])


if __name__ == "__main__":
    unittest.main()
