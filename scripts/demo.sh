#!/usr/bin/env bash
# The main job: builds the programs and runs VSNAP in a headless DOSBox,
# showing what it printed (converted from Shift-JIS to UTF-8).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
exec python3 tools/demo.py "$@"
