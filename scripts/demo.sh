#!/usr/bin/env bash
# The demo: builds the programs and runs VSNAP in a headless DOSBox, showing
# what it printed (converted from Shift-JIS to UTF-8).  With --qemu, on QEMU
# with SeaBIOS and FreeDOS instead, with the real Shift+PrintScreen; with
# --bochs, on Bochs with its own BIOS and FreeDOS.
#   scripts/demo.sh [--qemu | --bochs] [--out DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
exec python3 tools/demo.py "$@"
