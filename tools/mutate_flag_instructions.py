#!/usr/bin/env python3
"""Deletes, one at a time, every CLI, STI and CLD of the shipped assembly
and runs the host tests against each such build: each deletion must make
at least one host test fail.  Works on a copy of the source tree, so the
checkout stays as it is.  Takes a few minutes; not part of the test run.

usage: tools/mutate_flag_instructions.py [--jobs N]
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHIPPED = ["capture/resident/*.S", "platform/dos/*.S", "viewer/*.S"]
INSTRUCTION = re.compile(r"^(\s*(?:\w+:)?\s*)(cli|sti|cld)\b(.*)$")


def flag_instructions():
    for pattern in SHIPPED:
        for path in sorted(glob.glob(os.path.join(ROOT, pattern))):
            with open(path) as f:
                for number, line in enumerate(f, 1):
                    m = INSTRUCTION.match(line.split("#")[0].rstrip("\n"))
                    if m:
                        yield os.path.relpath(path, ROOT), number, m.group(2)


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="vsnap-mutate-")
    try:
        src = os.path.join(work, "src")
        shutil.copytree(ROOT, src, ignore=shutil.ignore_patterns("build", "dist", ".git"))
        build = os.path.join(src, "build")
        if run(["cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], src).returncode:
            sys.exit("configure failed")
        if run(["cmake", "--build", build, "-j%d" % args.jobs], src).returncode:
            sys.exit("the unchanged tree does not build")
        caught = 0
        results = list(flag_instructions())
        for relpath, number, mnemonic in results:
            path = os.path.join(src, relpath)
            with open(path) as f:
                lines = f.readlines()
            original = lines[number - 1]
            m = INSTRUCTION.match(original.rstrip("\n"))
            lines[number - 1] = m.group(1) + "# (deleted " + mnemonic + ")" + "\n"
            with open(path, "w") as f:
                f.writelines(lines)
            built = run(["cmake", "--build", build, "-j%d" % args.jobs], src)
            if built.returncode:
                verdict, detail = "caught", "the build fails"
            else:
                tests = run(["ctest", "-L", "host", "-j%d" % args.jobs, "--output-on-failure"], build)
                failed = re.findall(r"\d+ - (\S+) \(Failed\)", tests.stdout)
                verdict = "caught" if tests.returncode else "MISSED"
                detail = ", ".join(failed[:3]) + (" ..." if len(failed) > 3 else "")
            caught += verdict == "caught"
            print("%-36s %4d  %-3s  %-6s  %s" % (relpath, number, mnemonic, verdict, detail), flush=True)
            lines[number - 1] = original
            with open(path, "w") as f:
                f.writelines(lines)
        print("%d of %d deletions make a host test fail" % (caught, len(results)))
        sys.exit(0 if caught == len(results) else 1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
