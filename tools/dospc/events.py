"""What the host does while the guest runs, in order: wait for a text the
guest writes to the debug console (port E9h), press keys, or pause.

A Wait matches a regular expression (bytes) in what the guest wrote after
the end of the previous match; the matches are kept in Result.matches.
TONE matches one tone of the PC speaker as TESTDRV's tone watch reports
it; the number of "+" is its length in timer ticks.  VSNAP sounds one
tone of 8 to 10 ticks for a written file (LONG_TONE) and four of one tick
for a failed one (FAILED_TONES), timed by the tick count; on a loaded
host the emulated PC's ticks come unevenly and a tone was heard a tick
longer (11 ticks on QEMU), which the patterns allow.
"""
import re

TONE = rb"\[tone(\+*)\]\n"
LONG_TONE = rb"\[tone(\+{8,16})\]\n"
SHORT_TONE = rb"\[tone\+{1,3}\]\n"
FAILED_TONES = SHORT_TONE * 4


class Wait:
    def __init__(self, pattern, timeout=180):
        if isinstance(pattern, str):
            pattern = re.escape(pattern.encode("ascii") + b"\n")
        self.pattern = re.compile(pattern)
        self.timeout = timeout

    def __repr__(self):
        return "Wait(%r)" % self.pattern.pattern


class Press:
    """Keys in the QEMU monitor's `sendkey` names, e.g. "shift-print" or
    "ret" (Bochs's backend turns them into X's names for xdotool)."""

    def __init__(self, keys):
        self.keys = keys

    def __repr__(self):
        return "Press(%r)" % self.keys


class Pause:
    """A pause of the host of `seconds` (a key pressed at a moment of the
    guest's that follows no line it writes)."""

    def __init__(self, seconds):
        self.seconds = seconds

    def __repr__(self):
        return "Pause(%g)" % self.seconds
