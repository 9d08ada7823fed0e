// TESTDRV commands of the benchmarks (tools/bench_capture.py,
// scripts/bench_viewer.py); driver_bench.cpp describes them.
#pragma once

namespace testdrv {

int bench_program(int argc, char** argv);        // bench c|v PHASE PROGRAM [ARGS]
int bench_print_screen(int argc, char** argv);   // benchint5 PHASE
int bench_capture_floor(int argc, char** argv);  // capfloor PHASE BYTES
int bench_viewer_floor(int argc, char** argv);   // viewfloor PHASE FILE
int bench_clock_check(int argc, char** argv);    // clockcheck CYCLES

}  // namespace testdrv
