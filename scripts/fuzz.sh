#!/usr/bin/env bash
# Fuzzes VUEX's header check, dump and drawing values on the simulated PC
# with libFuzzer, AddressSanitizer and UBSan (clang).  Not part of CI.  The
# drawing runs real-mode code and is tested on the core by the host tests.
#   scripts/fuzz.sh [seconds] [extra libFuzzer options...]
# Inputs that fail are left as crash-* / timeout-* files in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
out=build-fuzz
mkdir -p "$out/corpus"
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
# Coverage guidance for the viewer and the shared platform code; the
# simulated PC is checked by the sanitizers but not instrumented, which
# keeps the runs fast.
# clang keeps the messages in UTF-8 (it has no CP932 execution charset);
# their bytes play no part in what is fuzzed.
objects=()
mkdir -p "$out/obj"
# The viewer's natively built sources, as CMakeLists.txt lists them.
viewer="viewer/header.cpp viewer/header_dump.cpp viewer/layout.cpp viewer/keys.cpp"
sim_objects=()
for src in tests/fuzz/vuex_fuzz.cpp platform/*.cpp $viewer platform/sim/*.cpp; do
    flags="$san -fsanitize=fuzzer-no-link"
    case $src in platform/sim/*) flags="$san" ;; esac
    obj="$out/obj/$(echo "$src" | tr / _).o"
    clang++ -std=c++17 -O2 -g $flags -I. -c "$src" -o "$obj"
    case $src in platform/*) sim_objects+=("$obj") ;; *) objects+=("$obj") ;; esac
done
# The platform and the simulated PC as an archive: only what the target reaches is linked
# (not the start-up that would call a program_main).
rm -f "$out/sim.a"
ar rcs "$out/sim.a" "${sim_objects[@]}"
clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" "$out/sim.a" -lunicorn -o "$out/vuex_fuzz"
# Seeds: valid 1- and 4-bit files, small and large, and a header alone.
python3 tests/fuzz/make_seeds.py "$out/corpus"
cd "$out"
./vuex_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=20 -print_final_stats=1 "$@" corpus
