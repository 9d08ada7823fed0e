#!/usr/bin/env python3
"""Build check: the start-up of each DOS program, from _start to
pc_cpu_checked (the processor test and the refusal on an older processor),
is 8086 code.  It fails on a 32-bit operand or address prefix (66h, 67h),
an FS or GS prefix (64h, 65h), any two-byte opcode (0Fh) and the opcodes
that the 80186/80286 added (60h-63h, 68h-6Fh, C0h, C1h, C8h, C9h), so that
nothing before the test needs a later processor than the one it rejects.

usage: check_startup.py STAMP PROGRAM.elf...
"""
import re
import subprocess
import sys

PREFIXES_8086 = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
NOT_8086 = {0x0F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
            0xC0, 0xC1, 0xC8, 0xC9}
LINE = re.compile(r"^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*(?:\t(.*))?$")


def symbols(elf):
    out = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    return {parts[2]: int(parts[0], 16) for parts in (l.split() for l in out.splitlines()) if len(parts) == 3}


def instructions(elf, start, stop):
    out = subprocess.run(["objdump", "-d", "-M", "i8086", "--start-address=%#x" % start, "--stop-address=%#x" % stop,
                          elf], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        data = [int(b, 16) for b in m.group(2).split()]
        if m.group(3) is None and found:      # the rest of a long instruction
            found[-1][1].extend(data)
        else:
            found.append((int(m.group(1), 16), data, m.group(3) or ""))
    return found


def check(elf):
    syms = symbols(elf)
    start, stop = syms.get("_start"), syms.get("pc_cpu_checked")
    if start is None or stop is None or stop <= start:
        return ["%s: no _start .. pc_cpu_checked range" % elf], 0
    problems = []
    found = instructions(elf, start, stop)
    for address, data, text in found:
        i = 0
        while i < len(data) and data[i] in PREFIXES_8086:
            i += 1
        if "(bad)" in text or i == len(data) or data[i] in NOT_8086:
            problems.append("%s: %04X: %s %s needs more than an 8086" % (elf, address, " ".join("%02X" % b for b in data), text))
    if not any(data == [0x9C] for _, data, _ in found):
        problems.append("%s: no PUSHF before pc_cpu_checked: the processor test is missing" % elf)
    return problems, len(found)


def main():
    stamp, elves = sys.argv[1], sys.argv[2:]
    problems, lines = [], []
    for elf in elves:
        p, count = check(elf)
        problems += p
        lines.append("%s: %d instructions before the processor test's end, all 8086" % (elf.rsplit("/", 1)[-1], count))
    if problems:
        sys.stderr.write("\n".join(problems) + "\n")
        return 1
    with open(stamp, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
