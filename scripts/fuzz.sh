#!/usr/bin/env bash
# Fuzzes VUEX.EXE's own bytes on the simulated PC's core with libFuzzer
# (tests/fuzz/vuex_fuzz.cpp; the host side built with clang, AddressSanitizer
# and UBSan).
#   scripts/fuzz.sh [seconds] [libFuzzer options...]   a timed run (600 s unless given)
#   scripts/fuzz.sh --runs N [--seed S] [libFuzzer options...]
#                                                      a fixed run: the target's own check
#                                                      (tests/fuzz/check_faults.py), then
#                                                      the seeds and mutated inputs, N runs
#                                                      in all, with seed S (1)
# A timed run keeps its corpus and leaves failing inputs as crash-* and
# timeout-* files in build-fuzz/; a fixed run works in the build folder
# and ends non-zero on a finding.  The build folder is VSNAP_BUILD (build).
#
# Seeds: tests/fuzz/make_seeds.py, every file the VUEX host tests give VUEX
# (VUEX_TEST_FILES), tests/fuzz/regressions/, and the public BMP suite
# (VSNAP_BMPSUITE, or ../shared/bmpsuite/suite.tgz), unpacked into the
# run's corpus folder at run time when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs="" seed=1 seconds=600
if [ "${1:-}" = "--runs" ]; then
    runs=$2
    shift 2
    if [ "${1:-}" = "--seed" ]; then
        seed=$2
        shift 2
    fi
elif [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi

build=$(realpath -m "${VSNAP_BUILD:-build}")
if [ ! -f "$build/dos/VUEX.EXE" ] || [ ! -x "$build/tests/vuex_tests" ]; then
    scripts/setup.sh
    scripts/build.sh
fi
cmake -S tests/fuzz -B "$build/fuzz" -DCMAKE_CXX_COMPILER=clang++ -DVUEX_EXE="$build/dos/VUEX.EXE" >/dev/null
cmake --build "$build/fuzz" -j"$(nproc)" >/dev/null

if [ -n "$runs" ]; then
    # First, that the target stops on each fault it looks for.
    python3 tests/fuzz/check_faults.py "$build/fuzz/vuex_fuzz"
    work=$build/fuzz-fixed
    rm -rf "$work"
else
    work=$root/build-fuzz
fi
mkdir -p "$work/corpus" "$work/seeds/own" "$work/seeds/tests"
rm -rf "$work/seeds/own"/* "$work/seeds/tests"/* "$work/corpus/bmpsuite"
python3 tests/fuzz/make_seeds.py "$work/seeds/own"
export LSAN_OPTIONS="suppressions=$root/tests/host/lsan.supp"
if ! VUEX_TEST_FILES="$work/seeds/tests" "$build/tests/vuex_tests" --gtest_filter=-VuexBmpSuite.* >"$work/seeds/tests.log" 2>&1; then
    echo "fuzz.sh: the VUEX host tests failed (see $work/seeds/tests.log); their files are seeds all the same" >&2
fi
suite=${VSNAP_BMPSUITE:-$root/../shared/bmpsuite/suite.tgz}
if [ -f "$suite" ]; then
    mkdir -p "$work/corpus/bmpsuite"
    tar xzf "$suite" -C "$work/corpus/bmpsuite"
elif [ -d "$suite" ]; then
    mkdir -p "$work/corpus/bmpsuite"
    cp -r "$suite"/. "$work/corpus/bmpsuite"
else
    echo "fuzz.sh: no BMP suite at $suite; fuzzing without it" >&2
fi
seeds=("$work/seeds/own" "$work/seeds/tests")
[ -d tests/fuzz/regressions ] && seeds+=("$root/tests/fuzz/regressions")

# The host's own leak check would run every input twice: unicorn leaves a
# table behind at each close (lsan.supp), so that the counts never match.
options=(-max_len=16384 -timeout=120 -detect_leaks=0 -print_final_stats=1)
cd "$work"
if [ -n "$runs" ]; then
    exec "$build/fuzz/vuex_fuzz" "${options[@]}" -runs="$runs" -seed="$seed" "$@" corpus "${seeds[@]}"
fi
exec "$build/fuzz/vuex_fuzz" "${options[@]}" -max_total_time="$seconds" "$@" corpus "${seeds[@]}"
