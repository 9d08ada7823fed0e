#!/usr/bin/env bash
# Sets up, builds and runs every test: host tests on the simulated PC, then
# the real programs in DOSBox.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
