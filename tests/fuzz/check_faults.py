"""Checks that the fuzz target stops on each fault it looks for: tiny DOS
programs, run in VUEX.EXE's place (VUEX_EXE), each make one fault and
must end the target with its message; a program that only refuses the
file must not.
    python3 tests/fuzz/check_faults.py build/fuzz/vuex_fuzz
"""
import os
import struct
import subprocess
import sys
import tempfile

EXIT_0 = bytes.fromhex("B8004C CD21")
EXIT_1 = bytes.fromhex("B8014C CD21")

# name: (code, what the target must print; None: no fault)
PROGRAMS = {
    "rejects": (EXIT_1, None),
    # mov ax,9000h; mov es,ax; mov byte [es:0],1
    "stores outside": (bytes.fromhex("B80090 8EC0 26C606000001") + EXIT_1,
                       "stores at 90000h, outside its blocks"),
    # xor ax,ax; mov es,ax; mov word [es:70h],1234h
    "changes a vector": (bytes.fromhex("31C0 8EC0 26C70670003412") + EXIT_1,
                         "leaves vector 1Ch changed"),
    # mov ax,9000h; mov ds,ax; xor dx,dx; mov cx,10; mov bx,5; mov ah,3Fh; int 21h
    "has DOS read outside": (bytes.fromhex("B80090 8ED8 31D2 B90A00 BB0500 B43F CD21") + EXIT_1,
                             "has DOS read 10 bytes into 9000:0000"),
    # opens FUZZ.BMP and reads 16 bytes of it into 9000:0000
    "leaves memory changed through DOS": (
        bytes.fromhex("8CC8 8ED8 BA2100 B8003D CD21 89C3 B80090 8ED8 31D2 B91000 B43F CD21") + EXIT_1
        + b"FUZZ.BMP\0", "leaves 2 bytes of memory changed outside its blocks, the first at 90000h"),
    # mov word [0012h],1234h: INT 24h as the PSP keeps it
    "changes the PSP's vectors": (bytes.fromhex("C70612003412") + EXIT_1,
                                  "changes the vectors the PSP keeps for DOS"),
    "hangs": (bytes.fromhex("EBFE"), "step limit reached"),
    "ends with 2": (bytes.fromhex("B8024C CD21"), "ends with exit code 2"),
    # mov ax,0012h; int 10h
    "sets a mode and refuses": (bytes.fromhex("B81200 CD10") + EXIT_1,
                                "sets a video mode and then refuses the file"),
    "ends with 0 without the key": (EXIT_0, "ends with 0 without reading the key"),
}


def exe(code):
    """An MZ file: no relocations, CS:IP = 0:0, a 512-byte stack after the code."""
    paragraphs = (len(code) + 15) // 16
    size = 32 + len(code)
    header = struct.pack("<2sHHHHHHHHHHHHH", b"MZ", size % 512, (size + 511) // 512, 0, 2, 0x20, 0x20,
                         paragraphs, 0x200, 0, 0, 0, 0x1C, 0)
    return header + bytes(32 - len(header)) + code


def main(target):
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        bmp = os.path.join(folder, "input.bmp")
        with open(bmp, "wb") as f:
            f.write(b"BM" + bytes(116))
        for name, (code, want) in PROGRAMS.items():
            program = os.path.join(folder, "P.EXE")
            with open(program, "wb") as f:
                f.write(exe(code))
            env = dict(os.environ, VUEX_EXE=program, VUEX_FUZZ_STEPS="100000")
            run = subprocess.run([target, "-detect_leaks=0", bmp], env=env, capture_output=True, text=True,
                                 errors="replace", timeout=120)
            faulted = "VUEX fault" in run.stderr
            if want is None:
                ok = run.returncode == 0 and not faulted
            else:
                ok = run.returncode != 0 and faulted and want in run.stderr
            print(("ok    " if ok else "WRONG ") + name)
            if not ok:
                failures += 1
                print(run.stderr[-2000:])
    print(f"{len(PROGRAMS) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
