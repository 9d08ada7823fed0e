"""One emulator process of a FreeDOS PC and the lines its guest writes to
the debug console at port E9h, which the emulator puts on its standard
output.

The run's AUTOEXEC.BAT starts with a program that writes BOOT_MARK and
ends with one that writes END_MARK before it ends the emulator.  The log
of a run is what the guest wrote between the two marks, without what the
emulator itself prints around them (Bochs's debugger does); and a guest
that has not written BOOT_MARK has not started the run's commands yet,
so booting it again is safe.

While the host waits on the guest it asks the backend's `watch` (when
there is one) whether the emulator has gone wrong in a way the guest
cannot say itself: a text ends the run at once as a failure that says it.
"""
import os
import subprocess
import threading
import time

from tools.dospc.common import RunFailed

BOOT_MARK = b"dospc: booted\n"
END_MARK = b"dospc: end\n"
# Seconds between two looks of the watch, and those the reader has to
# read the rest of the emulator's output once it has ended.
WATCH_PERIOD = 0.5
READ_BOUND = 10


def port_program(texts, tail=b"\xcd\x20"):
    """A COM program that writes each (port, text) of `texts` a byte at a
    time to its port, then runs `tail` (INT 20h unless said otherwise)."""
    # mov dx, PORT / mov si, TEXT / next: lodsb / test al, al / jz done /
    # out dx, al / jmp next / done:
    piece = 14
    at = 0x100 + piece * len(texts) + len(tail)
    code, data = b"", b""
    for port, text in texts:
        offset = at + len(data)
        code += (b"\xba" + port.to_bytes(2, "little") + b"\xbe" + offset.to_bytes(2, "little") +
                 b"\xac\x84\xc0\x74\x03\xee\xeb\xf8")
        data += text + b"\0"
    return code + tail + data


class Guest:
    """The emulator process, the reader of its standard output, the
    `closers` (callables) that end what was started for it, and `watch`:
    None, or a callable that returns None while all is well and otherwise
    what went wrong."""

    def __init__(self, command, work, env=None):
        self.err = open(os.path.join(work, "emulator.err"), "w+b")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self.err, cwd=work, env=env)
        self.buffer = bytearray()
        self.start = None
        self.position = 0
        self.closers = []
        self.watch = None
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            data = self.process.stdout.read1(4096)
            with self.changed:
                if data:
                    self.buffer += data
                self.changed.notify_all()
            if not data:
                return

    def check(self):
        """Raises RunFailed when the watch finds something wrong."""
        wrong = self.watch() if self.watch else None
        if wrong:
            raise RunFailed(wrong)

    def _until(self, find, deadline):
        """find() under the lock, waited for until `deadline`; None then."""
        with self.changed:
            while True:
                found = find()
                if found is not None:
                    return found
                self.check()
                left = deadline - time.monotonic()
                if left <= 0 or not self.reader.is_alive():
                    return None
                self.changed.wait(min(left, WATCH_PERIOD))

    def booted(self, deadline):
        """Whether the guest wrote BOOT_MARK before `deadline`."""
        def find():
            at = self.buffer.find(BOOT_MARK)
            return None if at < 0 else at + len(BOOT_MARK)
        self.start = self._until(find, deadline)
        if self.start is None:
            return False
        self.position = self.start
        return True

    def wait(self, step, deadline):
        """The match of a Wait in what the guest wrote after the previous one."""
        def find():
            return step.pattern.search(self.buffer, self.position, self._end())
        m = self._until(find, deadline)
        if m is None:
            raise RunFailed("%s in %r" % ("the guest did not write it in time" if self.reader.is_alive()
                                          else "the emulator ended", step))
        self.position = m.end()
        return m

    def pause(self, seconds):
        """Waits `seconds`, watching."""
        self._until(lambda: None, time.monotonic() + seconds)

    def _end(self):
        at = self.buffer.find(END_MARK, self.start)
        return len(self.buffer) if at < 0 else at

    def ended(self):
        """Whether the guest got to the end of the run."""
        with self.changed:
            return self.start is not None and self.buffer.find(END_MARK, self.start) >= 0

    def log(self):
        with self.changed:
            if self.start is None:
                return bytes(self.buffer)
            return bytes(self.buffer[self.start:self._end()])

    def stderr_text(self):
        if self.err.closed:
            return ""
        self.err.flush()
        self.err.seek(0)
        return self.err.read().decode(errors="replace").strip()

    def finish(self, deadline, late):
        """The emulator's exit status, once it has ended by `deadline` and
        all it wrote has been read; `late` says in the failure what the
        bound was."""
        while True:
            self.check()
            left = deadline - time.monotonic()
            try:
                status = self.process.wait(max(0.0, min(left, WATCH_PERIOD)))
                break
            except subprocess.TimeoutExpired:
                if left <= WATCH_PERIOD:
                    raise RunFailed("the run did not end %s" % late) from None
        # The end mark may still be in the pipe when the process is gone.
        self.reader.join(READ_BOUND)
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        while self.closers:
            self.closers.pop()()
        self.reader.join(5)
        self.process.stdout.close()

    def close(self):
        self.kill()
        self.err.close()
