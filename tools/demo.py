#!/usr/bin/env python3
"""Runs VSNAP /? in a headless DOSBox and prints what it showed."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tests.dos.dosbox import DosBox  # noqa: E402


def main():
    box = DosBox()
    try:
        box.add_program("VSNAP.EXE")
        result = box.run(["VSNAP /?"])
        print("Ran VSNAP /? in DOSBox (exit code %d). It printed:" % result.codes[0])
        print(result.outputs[0].decode("cp932").replace("\r\n", "\n"), end="")
    finally:
        box.cleanup()


if __name__ == "__main__":
    main()
