#!/usr/bin/env bash
# Configures and builds everything: the DOS programs and the host tests.
# VSNAP_SANITIZE=ON in the environment builds the host side with the
# address and undefined-behaviour sanitizers (the DOS programs are the same).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VSNAP_SANITIZE:+-DVSNAP_SANITIZE=$VSNAP_SANITIZE} >/dev/null
cmake --build build -j"$(nproc)"
