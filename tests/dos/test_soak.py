"""The soak: 200 real Shift+PrintScreen presses on each FreeDOS PC with
SeaBIOS, at varied moments while the program in front writes a file
through DOS, waits for a key inside DOS or in the BIOS, or reads sectors
through INT 13h.  Nothing of the program's work may be lost (every record
of each written file, every sector read the same as the first time), and
each press makes exactly one file (one long tone) holding the screen.

VSNAP names its files VSNAP00..VSNAP99 and then starts again at 00, so the
presses come in runs of BATCH, each a fresh boot (all at the same time,
each on a PC of its own), and every file of a run
is checked: the first against the pattern, pixel for pixel, the others
byte for byte against it.  The plan of each run (which program in front,
how many presses, the pauses before them) comes from a fixed seed, so a
failure is the same plan when run again."""
import concurrent.futures
import os
import random
import re
import unittest

from tests.dos.pctest import FAILED_TONES, LONG_TONE, PCTestCase, Pause, Press, Wait, sjis
from tests.dos.records import check_records, record_count
from tests.dos.screens import check_capture
from tests.dos.pctest import setUpModule  # noqa: F401,E402  (one skip when the PC is missing)

BACKENDS = ("qemu", "bochs")

PRESSES = 200
BATCH = 50
MODES = (0x12, 0x10)
SEED = 24
# What a press ends in: the long tone of a written file, or the four short
# tones of a failed capture (matched so that the run goes on to the end).
OUTCOME = LONG_TONE + b"|" + FAILED_TONES
# A press comes this long (seconds, at most) after the program in front
# said where it is, or after the tone of the press before.
MOST_PAUSE = 0.6

# The programs in front: command, the line it marks when it has begun,
# and what it prints when the Enter that ends it has come.
FRONTS = {
    "write": ("TESTDRV writeuntil W%d.DAT", "writing", None),
    "dos": ("TESTDRV waitkey dos", "waitkey", b"key 000D\r\n"),
    "bios": ("TESTDRV waitkey bios", "waitkey", b"key 1C0D\r\n"),
    "read": ("TESTDRV readuntil", "reading", None),
}
READS = re.compile(rb"reads (\d+) differ (\d+) failed (\d+)\r\n$")


def mode_of(batch):
    return MODES[batch % len(MODES)]


def plan(batch):
    """[(front, pauses before each of its presses)] for `batch`: BATCH
    presses, one to five at a time, each front in turn in a shuffled order."""
    rng = random.Random(SEED * 100 + batch)
    steps, left = [], BATCH
    while left:
        fronts = list(FRONTS)
        rng.shuffle(fronts)
        for front in fronts:
            if not left:
                break
            presses = min(left, rng.randint(1, 5))
            steps.append((front, [round(rng.uniform(0, MOST_PAUSE), 2) for _ in range(presses)]))
            left -= presses
    return steps


class Soak(PCTestCase):
    backends = ("qemu", "bochs")

    def test_presses_lose_nothing_and_each_makes_one_right_file(self):
        # The boots run at the same time, each on its own PC, as many as
        # half the cores this process may use (on 2 cores four emulators at
        # once were seen to stall for minutes); their results are checked
        # one by one.
        batches = range(PRESSES // BATCH)
        at_once = max(1, min(len(batches), len(os.sched_getaffinity(0)) // 2))
        with concurrent.futures.ThreadPoolExecutor(at_once) as pool:
            runs = [pool.submit(self.soak, batch) for batch in batches]
        for batch, run in zip(batches, runs):
            with self.subTest(batch=batch, mode="%02Xh" % mode_of(batch)):
                self.check(batch, *run.result())

    def soak(self, batch):
        """The run of `batch`: (its commands, its Result)."""
        pc = self.pc(real_keys=True, timeout=1200)
        pc.add_program("VSNAP.EXE")
        pc.add_program("TESTDRV.EXE")
        commands = ["VSNAP", "TESTDRV tones", "TESTDRV mode 0x%X" % mode_of(batch), "TESTDRV pattern"]
        events = []
        for i, (front, pauses) in enumerate(plan(batch)):
            command, mark, _ = FRONTS[front]
            commands.append(command % i if "%d" in command else command)
            events.append(Wait(mark))
            for pause in pauses:
                events += [Pause(pause), Press("shift-print"), Wait(OUTCOME)]
            events.append(Press("ret"))
        commands += ["TESTDRV mode 3", "VSNAP /A"]
        return commands, pc.run(commands, events=events)

    def check(self, batch, commands, result):
        steps = plan(batch)
        out, codes = result.outputs, result.codes
        # One long tone a press, and no other tone.
        fronts = [front for front, pauses in steps for _ in pauses]
        outcomes = [m.group(0) for m in result.matches if m.re.pattern == OUTCOME]
        failed = ["press %d (%s): %r" % (n, front, outcome) for n, (front, outcome) in enumerate(zip(fronts, outcomes))
                  if outcome.count(b"[tone") != 1]
        self.assertEqual(failed, [])
        self.assertEqual(len(re.findall(rb"\[tone", result.log)), BATCH)
        self.assertEqual(codes[0], 2, out[0])
        self.assertEqual(codes[1:], [0] * (len(commands) - 1), out)
        for i, (front, _) in enumerate(steps):
            output = out[4 + i]
            if front == "write":
                check_records(self, result.read("W%d.DAT" % i), record_count(output))
            elif front == "read":
                _, differ, failed = map(int, READS.match(output).groups())
                self.assertEqual((differ, failed), (0, 0), output)
            else:
                self.assertEqual(output, FRONTS[front][2])
        names = sorted(n for n in os.listdir(result.folder) if n.endswith(".BMP"))
        self.assertEqual(names, ["VSNAP%02d.BMP" % n for n in range(BATCH)])
        first = result.path(names[0])
        check_capture(self, first, mode_of(batch))
        want = result.read(names[0])
        for name in names[1:]:
            self.assertTrue(result.read(name) == want, "%s differs from %s" % (name, names[0]))
        self.assertIn(sjis("* ファイル出力番号： %02d \n" % BATCH), out[-1])


if __name__ == "__main__":
    unittest.main()
