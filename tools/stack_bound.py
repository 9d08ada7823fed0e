"""The deepest use of a capture's private stack, bounded from the linked
resident image (used by tools/check_image.py).

The frames come from the disassembly of the resident image (objdump), the
way checkstack-style tools do it: from the dispatcher's switch onto the
private stack, every path through each routine is followed, counting the
pushes, pops and SP adjustments, and every direct call adds the callee's
own deepest use on top of the depth at the call (a call through a table of
code addresses named in CALL_TABLES, each address in it).  So the call graph, the
hand-written frames (the dispatcher, capture_entry.S, screen_reader.S) and
the compiled ones are all read from the bytes that ship; pushes that
inline assembly makes inside a C++ function are counted too.  GCC's own
figure for each compiled function (-fcallgraph-info=su, which also gives
its direct calls) is a cross-check where the image holds compiled code:
the disassembly must account for at least as much as GCC reports, and
for every call GCC made.

On top of the frames come the allowances below, for what other code puts
on the stack that is current when it runs: DOS and the BIOS when called,
and hardware interrupts that arrive while the capture runs with
interrupts enabled.  They are budgets for code that is not ours, stated
here with their reasons; a software interrupt on the private stack whose
number has no allowance fails the check.
"""
import re
import subprocess

# INT 21h: MS-DOS keeps the caller's AX, BX, CX, DX, SI, DI, BP, DS and ES
# (18 bytes) on the caller's stack, above the 6-byte interrupt frame, and
# then runs on a stack of its own.  For a critical error it switches back
# to the caller's stack and raises INT 24h there (its 6-byte frame), so the
# handler of capture_entry.S runs on the private stack too; its own use is
# added from the disassembly.  DOS's file calls make no further use of the
# caller's stack.
DOS_CALL_BYTES = 6 + 18
CRITICAL_ERROR_FRAME_BYTES = 6
# INT 10h: the video BIOS runs on the caller's stack throughout; a budget
# for its register saves and the nested calls of a mode or palette service,
# on top of the 8 bytes of VSNAP's own INT 10h hook before it (the value it
# keeps, the flags and return address of its call onward).
# INT 67h: an expanded-memory manager keeps the caller's registers (at most
# a PUSHAD and the segment registers, 40 bytes) beside the frame before it
# changes stacks, or runs in protected mode and leaves only the frame.
# Neither is raised on the private stack today (the dispatcher makes its
# INT 67h calls on the interrupted program's stack); the figures stand for
# whoever adds such a call.
SOFT_INT_BYTES = {0x10: 6 + 8 + 58, 0x67: 6 + 40}
# Hardware interrupts nested on top of the deepest point: a keyboard
# interrupt (frame 6, the BIOS's register saves 18, its INT 15h and INT 05h
# frames 12 -- VSNAP's INT 05h handler pushes nothing) with a timer tick
# taken inside it (frame 6, BIOS saves 6, INT 1Ch frame 6, VSNAP's own INT
# 08h handler 6), and 4 bytes left for other programs' handlers chained
# before they change stacks.  The deepest use measured in DOSBox, with
# such a tick on top, is in the README.
NESTED_INTERRUPT_BYTES = 36 + 24 + 4

REG32 = {"eax", "ebx", "ecx", "edx", "esi", "edi", "ebp", "esp"}
REG16 = {"ax", "bx", "cx", "dx", "si", "di", "bp", "sp", "cs", "ds", "es", "ss", "fs", "gs"}
PREFIXES = {"rep", "repz", "repnz", "repe", "repne", "lock", "cs", "ds", "es", "ss", "fs", "gs",
            "data16", "data32", "addr16", "addr32"}
FIXED = {"pushf": 2, "pushfw": 2, "pushfd": 4, "pusha": 16, "pushaw": 16, "pushad": 32,
         "popf": -2, "popfw": -2, "popfd": -4, "popa": -16, "popaw": -16, "popad": -32}
ENDS = {"ret", "retw", "retd", "retf", "retfw", "lret", "iret", "iretw"}


# Tables of near code addresses (NAME to NAME_end in the image) that a
# near call indexes, `call WORD PTR cs:[reg+NAME]`: the call goes to each.
CALL_TABLES = ("screen_readers",)


class StackError(Exception):
    pass


def disassemble(elf):
    """{address: (mnemonic, operands, next address)} of the .resident section."""
    out = subprocess.run(["objdump", "-d", "-M", "intel", "-m", "i8086", "--no-show-raw-insn", "-j", ".resident", elf],
                         check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        m = re.match(r"^\s*([0-9a-f]+):\t(.*)$", line)
        if not m:
            continue
        text = m.group(2).strip()
        words = text.split(None, 1)
        while len(words) > 1 and words[0] in PREFIXES:
            words = words[1].split(None, 1)
        mnemonic = words[0] if words else ""
        operands = words[1].split("<")[0].strip() if len(words) > 1 else ""
        rows.append((int(m.group(1), 16), mnemonic, operands))
    insns = {}
    for i, (addr, mnemonic, operands) in enumerate(rows):
        nxt = rows[i + 1][0] if i + 1 < len(rows) else None
        insns[addr] = (mnemonic, operands, nxt)
    return insns


def operand_size(mnemonic, operand):
    if mnemonic.endswith("d") and mnemonic in ("pushd", "popd"):
        return 4
    if mnemonic in ("pushw", "popw"):
        return 2
    if operand in REG32 or operand.startswith("DWORD PTR"):
        return 4
    if operand in REG16 or operand.startswith("WORD PTR") or re.fullmatch(r"(0x)?[0-9a-f]+", operand):
        return 2
    raise StackError("cannot size %s %s" % (mnemonic, operand))


def number(text):
    return int(text, 16) if text.startswith("0x") else int(text)


class Routine:
    """One routine's depths: the deepest push, and each call and software
    interrupt with the depth at which it is made (its return address
    included)."""

    def __init__(self, name):
        self.name = name
        self.local = 0
        self.calls = []          # (depth including the return address, target address, call site)
        self.ints = []           # (depth, number, site)


def follow(insns, start, name, far_call_targets, private=False, call_tables=None):
    """Every path from `start`.  With `private`, the path starts just after
    the switch onto the private stack and ends where SP is loaded from a
    register (the switch back)."""
    routine = Routine(name)
    seen = {}
    work = [(start, (0, None, ()))]
    while work:
        addr, state = work.pop()
        if addr in seen:
            if seen[addr] != state:
                raise StackError("%s: the stack depth at %04x differs between paths (%s, %s)" % (
                    name, addr, seen[addr][0], state[0]))
            continue
        if addr not in insns:
            raise StackError("%s: a path leaves the disassembled code at %04x" % (name, addr))
        seen[addr] = state
        depth, bp, saved = state
        mnemonic, ops, nxt = insns[addr]
        args = [a.strip() for a in ops.split(",")] if ops else []
        dest = args[0] if args else ""
        successors = [nxt]
        where = "%s: %04x %s %s" % (name, addr, mnemonic, ops)

        if mnemonic.startswith("push") and mnemonic not in FIXED:
            depth += operand_size(mnemonic, dest)
            if dest in ("bp", "ebp"):
                saved = saved + ((depth, bp),)
        elif mnemonic.startswith("pop") and mnemonic not in FIXED:
            if dest in ("bp", "ebp"):
                bp = dict(saved).get(depth)
            depth -= operand_size(mnemonic, dest)
        elif mnemonic in FIXED:
            depth += FIXED[mnemonic]
        elif mnemonic in ("leave", "leavew", "leaved"):
            if bp is None:
                raise StackError(where + ": BP unknown")
            depth = bp
            bp = dict(saved).get(depth)
            depth -= 4 if mnemonic == "leaved" else 2
        elif mnemonic in ("call", "calld", "callw"):
            size = 4 if mnemonic == "calld" else 2
            m = re.fullmatch(r"([0-9a-f]+)", dest)
            if m:
                routine.calls.append((depth + size, int(m.group(1), 16), addr))
            elif dest.startswith("DWORD PTR") and mnemonic == "call":
                m = re.fullmatch(r"DWORD PTR (?:[cd]s:)?(0x[0-9a-f]+)", dest)
                target = far_call_targets.get(number(m.group(1))) if m else None
                if target is None:
                    raise StackError(where + ": far call through a pointer the check does not know")
                routine.calls.append((depth + 4, target, addr))
            else:
                m = re.fullmatch(r"WORD PTR cs:\[\w+\+(0x[0-9a-f]+)\]", dest)
                targets = (call_tables or {}).get(number(m.group(1))) if m and mnemonic == "call" else None
                if targets is None:
                    raise StackError(where + ": indirect call")
                routine.calls += [(depth + 2, target, addr) for target in targets]
        elif mnemonic == "int":
            routine.ints.append((depth, number(dest), addr))
        elif mnemonic in ENDS:
            if depth != 0:
                raise StackError(where + ": returns with %d bytes still pushed" % depth)
            successors = []
        elif mnemonic == "jmp":
            m = re.fullmatch(r"([0-9a-f]+)", dest)
            if not m:
                raise StackError(where + ": indirect jump")
            successors = [int(m.group(1), 16)]
        elif mnemonic.startswith("j") or mnemonic.startswith("loop"):
            successors = [nxt, int(dest, 16)]
        elif dest in ("sp", "esp"):
            src = args[1] if len(args) > 1 else ""
            if mnemonic in ("sub", "add") and re.fullmatch(r"(0x)?[0-9a-f]+", src):
                depth += number(src) if mnemonic == "sub" else -number(src)
            elif mnemonic == "mov" and src in ("bp", "ebp"):
                if bp is None:
                    raise StackError(where + ": BP unknown")
                depth = bp
            elif mnemonic == "lea" and re.fullmatch(r"\[e?bp([+-]0x[0-9a-f]+)?\]", src):
                if bp is None:
                    raise StackError(where + ": BP unknown")
                m = re.search(r"([+-])(0x[0-9a-f]+)", src)
                depth = bp - (number(m.group(2)) * (1 if m.group(1) == "+" else -1) if m else 0)
            elif mnemonic == "movzx" and src == "sp":
                pass
            elif private and mnemonic == "mov" and re.fullmatch(r"e?[a-d]x|e?[sd]i", src):
                successors = []      # back onto the interrupted program's stack
            else:
                raise StackError(where + ": changes SP in a way the check does not follow")
        elif dest in ("bp", "ebp") and mnemonic not in ("cmp", "test"):
            src = args[1] if len(args) > 1 else ""
            bp = depth if mnemonic == "mov" and src in ("sp", "esp") else None
        elif private and dest == "ss":
            successors = []          # back onto the interrupted program's stack
        elif dest == "ss" or mnemonic in ("lss", "enter"):
            raise StackError(where + ": changes the stack in a way the check does not follow")

        if depth < 0:
            raise StackError(where + ": pops more than it pushed")
        routine.local = max(routine.local, depth)
        saved = tuple(item for item in saved if item[0] <= depth)
        for s in successors:
            if s is None:
                raise StackError(where + ": runs off the end of the image")
            work.append((s, (depth, bp, saved)))
    return routine


def compiled_frames(ci_files):
    """GCC's figures for the resident C++ functions: {symbol: (bytes, kind)}
    and their direct calls {symbol: {callee, ...}}, from the .ci files of
    the objects linked now (a build folder may keep those of sources gone)."""
    frames, calls = {}, {}

    def symbol(title):       # local functions are named "file:symbol"
        return title.rsplit(":", 1)[-1]

    for path in ci_files:
        with open(path) as f:
            text = f.read()
        for m in re.finditer(r'node: \{ title: "([^"]+)" label: "[^"]*\\n(\d+) bytes \(([^)]*)\)"', text):
            frames[symbol(m.group(1))] = (int(m.group(2)), m.group(3))
        for m in re.finditer(r'edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)"', text):
            calls.setdefault(symbol(m.group(1)), set()).add(symbol(m.group(2)))
    return frames, calls


def bound(elf, syms, image, consts, ci_files):
    """The private stack's bound: a dict with the figures and the deepest chain."""
    insns = disassemble(elf)
    names = {}
    for name, value in sorted(syms.items(), key=lambda kv: kv[0]):
        names.setdefault(value, name)

    # The dispatcher's indirect far call goes through capture_entry_ptr,
    # whose initial offset is capture_entry's (install only sets segments
    # and the same offset).
    entry_ptr = consts["BLOCK_CAPTURE_ENTRY_PTR"]
    entry = int.from_bytes(image[entry_ptr:entry_ptr + 2], "little")
    if entry != syms["capture_entry"]:
        raise StackError("capture_entry_ptr does not start as capture_entry")
    far_targets = {entry_ptr: entry}
    call_tables = {syms[t]: [int.from_bytes(image[a:a + 2], "little") for a in range(syms[t], syms[t + "_end"], 2)]
                   for t in CALL_TABLES}

    switch = "sp,WORD PTR ds:0x%x" % consts["BLOCK_PRIVATE_STACK"]
    dispatcher = syms["capture_dispatcher"]
    loads = [a for a, (mn, ops, _) in insns.items()
             if dispatcher <= a < syms["stub_end"] and mn == "mov" and ops == switch]
    if len(loads) != 1:
        raise StackError("the dispatcher's switch onto the private stack (mov %s) is not found once" % switch)

    def label(addr):
        return names.get(addr, "%04x" % addr)

    routines = {}
    usage = {}

    def deepest(addr, chain):
        """(total, frames, allowance, chain) of the routine at addr."""
        if addr in chain:
            raise StackError("recursion: " + " > ".join(label(a) for a in chain + (addr,)))
        if addr in usage:
            return usage[addr]
        r = routines.get(addr) or follow(insns, addr, label(addr), far_targets, call_tables=call_tables)
        routines[addr] = r
        best = (r.local, r.local, 0, [label(addr)])
        for depth, target, _ in r.calls:
            total, frames, allowance, sub = deepest(target, chain + (addr,))
            if depth + total > best[0]:
                best = (depth + total, depth + frames, allowance, [label(addr)] + sub)
        for depth, n, site in r.ints:
            if n == 0x21:
                cost = DOS_CALL_BYTES + CRITICAL_ERROR_FRAME_BYTES + deepest(syms["critical_error_handler"], ())[0]
            elif n in SOFT_INT_BYTES:
                cost = SOFT_INT_BYTES[n]
            else:
                raise StackError("%s: INT %02Xh at %04x on the private stack has no allowance" % (label(addr), n, site))
            if depth + cost > best[0]:
                best = (depth + cost, depth, cost, [label(addr), "INT %02Xh" % n])
        usage[addr] = best
        return best

    root = follow(insns, insns[loads[0]][2], "capture_dispatcher (private stack)", far_targets, private=True,
                  call_tables=call_tables)
    routines[-1] = root
    best = (root.local, root.local, 0, [root.name])
    for depth, target, _ in root.calls:
        total, frames, allowance, sub = deepest(target, ())
        if depth + total > best[0]:
            best = (depth + total, depth + frames, allowance, [root.name] + sub)
    if root.ints:
        raise StackError("the dispatcher raises an interrupt on the private stack")

    # GCC's figures against the disassembly's, for each compiled routine reached.
    gcc_frames, gcc_calls = compiled_frames(ci_files)
    by_name = {name: addr for name, addr in syms.items()}
    checked = 0
    for symbol, (size, kind) in gcc_frames.items():
        addr = by_name.get(symbol)
        if addr is None or addr not in routines:
            continue
        checked += 1
        if "dynamic" in kind and "bounded" not in kind:
            raise StackError("%s has a frame of unbounded size" % symbol)
        r = routines[addr]
        if r.local + 4 < size:     # GCC counts the 4-byte return address of calll
            raise StackError("%s: GCC reports %d bytes, the disassembly only %d" % (symbol, size, r.local + 4))
        made = {label(t) for _, t, _ in r.calls}
        for callee in gcc_calls.get(symbol, ()):
            if callee not in made:
                raise StackError("%s: GCC reports a call to %s that the disassembly does not show" % (symbol, callee))
    if ci_files and checked == 0:
        raise StackError("no GCC stack figures found in " + " ".join(ci_files))

    total, frames, allowance, chain = best
    return {
        "frames": frames,
        "calls": allowance,
        "nested": NESTED_INTERRUPT_BYTES,
        "total": total + NESTED_INTERRUPT_BYTES,
        "chain": chain,
        "routines": len(routines),
    }
