#!/usr/bin/env bash
# Sets up, builds and runs every test: host tests on the simulated PC
# (built with sanitizers, so that a read or write outside a buffer fails)
# and a fixed run of the fuzz target on VUEX.EXE, then the real programs in DOSBox, on QEMU with FreeDOS and on Bochs with
# FreeDOS (those two report a skip when ../shared/freedos/fdboot144.img.gz
# is absent).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
VSNAP_SANITIZE=ON scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
