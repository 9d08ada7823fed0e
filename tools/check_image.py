#!/usr/bin/env python3
"""Checks VSNAP's resident image after the link and reports its sizes.

The resident image runs in copies at other segments with a DS that is not
its own, so nothing in it may reach static data through DS, and nothing
in it may refer outside it.  The link keeps its relocations (ld -q); every
relocation inside the image is checked:
  - its target lies inside the image;
  - an instruction that addresses memory through a relocated displacement
    carries a CS (or SS) segment override (the words of a table of code
    addresses are no instructions and need none).
The initial values of the data block are only data, not code, and may name
the foreground's scratch buffer.  The data block's place and contents are
compared with the C++ definitions, read from shared_constants.json (made
by tools/gen_constants.py from the same compilation that gives the .S
files their constants).  The private stack's bound (tools/stack_bound.py)
must fit the smallest private stack an installation gives.

usage: check_image.py VSNAP.elf VSNAP.EXE REPORT shared_constants.json [RESIDENT_CXX.ci ...]
"""
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stack_bound  # noqa: E402


def symbols(elf):
    out = subprocess.run(["nm", elf], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
    return table


def fail(message):
    print("check_image: " + message, file=sys.stderr)
    sys.exit(1)


def check_relocations(elf, image_end, syms, data_block, ds_is_cs=(), tables=()):
    dump = subprocess.run(
        ["objdump", "-dr", "-M", "intel,i8086", "-m", "i8086", "-j", ".resident", elf],
        check=True, capture_output=True, text=True).stdout
    errors = []
    last_insn = ""
    insn_re = re.compile(r"^\s*([0-9a-f]+):\t([0-9a-f ]+)\t(.*)$")
    reloc_re = re.compile(r"^\s*([0-9a-f]+): (R_386_\w+)\s+(\S+)")
    for line in dump.splitlines():
        m = insn_re.match(line)
        if m:
            last_insn = m.group(3).strip()
            continue
        m = reloc_re.match(line)
        if not m:
            continue
        where = int(m.group(1), 16)
        kind, target = m.group(2), m.group(3)
        if data_block[0] <= where < data_block[1]:
            continue
        name = re.sub(r"[+-]0x[0-9a-f]+$", "", target)
        value = syms.get(name)
        if value is None and name.startswith("."):
            value = None  # section-relative: resolved below by the address check
        if value is not None and not (0 <= value <= image_end):
            errors.append("%04x: %s refers to %s outside the image (%s)" % (where, last_insn, target, kind))
        if any(start <= where < end for start, end in tables):
            continue  # a word of a table of code addresses, not an instruction
        is_memory = "[" in last_insn or "ds:" in last_insn or "PTR" in last_insn
        overridden = re.search(r"\b(cs|ss):", last_insn) is not None
        if kind in ("R_386_16", "R_386_32") and is_memory and not overridden and not any(
                start <= where < end for start, end in ds_is_cs):
            errors.append("%04x: %s reaches %s through DS" % (where, last_insn, target))
    if errors:
        fail("the resident image is not self-contained:\n  " + "\n  ".join(errors))


STUB_LIMIT = 459
IMAGE_LIMIT = 4096


def main():
    elf, exe, report, constants = sys.argv[1:5]
    ci_files = sys.argv[5:]     # GCC's call graphs of the resident C++ objects
    with open(constants) as f:
        c = json.load(f)
    base, end = c["BLOCK_BASE"], c["BLOCK_END"]
    syms = symbols(elf)
    needed = ["resident_data_block", "stub_end", "resident_end", "capture_entry", "capture_dispatcher",
              "timer_tick_handler", "dos_idle_handler", "print_screen_handler", "video_bios_handler",
              "disk_bios_handler"]
    for name in needed:
        if name not in syms:
            fail("symbol %s is missing" % name)
    if syms["resident_data_block"] != base:
        fail("the data block starts at %04Xh, not %04Xh" % (syms["resident_data_block"], base))
    if syms.get("resident_data_block_end") != end:
        fail("the data block's fields in the stub do not end at %04Xh" % end)
    stub_end, image_end = syms["stub_end"], syms["resident_end"]
    for name in ("capture_dispatcher", "timer_tick_handler", "dos_idle_handler", "print_screen_handler",
                 "video_bios_handler", "disk_bios_handler"):
        if not syms[name] < stub_end:
            fail("%s lies outside the resident stub" % name)
    if not stub_end <= syms["capture_entry"] < image_end:
        fail("capture_entry lies outside the capture code")
    # What a resident copy may take: the stub, which stays in conventional
    # or upper memory when the capture code goes to an EMS page, and the
    # whole image.
    if stub_end > STUB_LIMIT:
        fail("the resident stub takes %d bytes, more than %d" % (stub_end, STUB_LIMIT))
    if image_end > IMAGE_LIMIT:
        fail("the resident image takes %d bytes, more than %d" % (image_end, IMAGE_LIMIT))
    with open(exe, "rb") as f:
        data = f.read()
    image = data[32:]
    # The dispatcher addresses the data block through DS, which it loads
    # from CS as its first two instructions (push cs; pop ds).
    dispatcher = syms["capture_dispatcher"]
    if image[dispatcher:dispatcher + 2] != b"\x0e\x1f":
        fail("capture_dispatcher does not begin by loading DS from CS")
    # So does the VESA reader, from the push cs; pop ds in its geometry to
    # its end (each routine there loads DS from CS before it reads through DS).
    vesa = syms["vesa_ds_is_cs"]
    if image[vesa:vesa + 2] != b"\x0e\x1f":
        fail("vesa_ds_is_cs is not push cs; pop ds")
    # Tables of code addresses (NAME to NAME_end) are data, which the
    # disassembly only misreads as instructions; their targets are checked.
    tables = [(syms[name], syms[name + "_end"]) for name in ("screen_readers",)]
    check_relocations(elf, image_end, syms, (base, end),
                      [(dispatcher, syms["resident_data_block"]), (vesa, syms["vesa_ds_is_cs_end"])], tables)

    def field(name, size):
        return image[c[name]:c[name] + size]

    def padded(text, size):
        return text.encode("ascii") + bytes(size - len(text))

    if field("BLOCK_SIGNATURE", c["BLOCK_SIGNATURE_SIZE"]) != padded(c["SIGNATURE_TEXT"], c["BLOCK_SIGNATURE_SIZE"]):
        fail("the signature is not the program's")
    if field("BLOCK_OUTPUT_PATH", c["BLOCK_OUTPUT_PATH_SIZE"]) != padded(c["DEFAULT_OUTPUT_PATH"], c["BLOCK_OUTPUT_PATH_SIZE"]):
        fail("output_path does not start as %s" % c["DEFAULT_OUTPUT_PATH"])
    if int.from_bytes(field("BLOCK_LINE_BUFFER_SIZE", 2), "little") != c["SCRATCH_BUFFER_SIZE"]:
        fail("line_buffer_size is not %d" % c["SCRATCH_BUFFER_SIZE"])

    # The private stack: PRIVATE_STACK_BYTES in the expanded-memory and the
    # small-upper-block placements; the whole-block placement rounds the
    # block up to whole paragraphs and gives the stack the rest.
    stack = c["PRIVATE_STACK_BYTES"]
    whole = ((image_end + c["LINE_BUFFER_BYTES"] + stack + 15) & ~15) - image_end - c["LINE_BUFFER_BYTES"]
    try:
        use = stack_bound.bound(elf, syms, image, c, ci_files)
    except stack_bound.StackError as e:
        fail("the private stack cannot be bounded: %s" % e)
    if use["total"] > stack:
        fail("a capture may use %d bytes of its private stack (frames %d, DOS and BIOS calls %d, nested "
             "interrupts %d; %s), more than its %d bytes" % (
                 use["total"], use["frames"], use["calls"], use["nested"], " > ".join(use["chain"]), stack))

    lines = [
        "VSNAP.EXE            %6d bytes" % len(data),
        "resident image       %6d bytes (resident_end at %04Xh)" % (image_end, image_end),
        "resident stub        %6d bytes" % stub_end,
        "resident capture code %5d bytes (capture_entry at %04Xh)" % (image_end - stub_end, syms["capture_entry"]),
        "handlers             INT 05h %04Xh, INT 08h %04Xh, INT 10h %04Xh, INT 13h %04Xh, INT 28h %04Xh" % (
            syms["print_screen_handler"], syms["timer_tick_handler"], syms["video_bios_handler"],
            syms["disk_bios_handler"], syms["dos_idle_handler"]),
        "private stack        %6d bytes at most of %d (%d in the whole-block placement): frames %d,"
        " DOS and BIOS calls %d, nested interrupts %d" % (
            use["total"], stack, whole, use["frames"], use["calls"], use["nested"]),
        "deepest path         " + " > ".join(use["chain"]),
    ]
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    with open(report, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
