// TESTDRV commands of the capture benchmark (tools/bench_capture.py).
#pragma once

namespace testdrv {

int bench_program(int argc, char** argv);    // bench PROGRAM [ARGS]
int bench_baseline(int argc, char** argv);   // baseline

}  // namespace testdrv
