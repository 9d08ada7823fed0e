// TESTDRV commands of the benchmarks (tools/bench_capture.py,
// scripts/bench_viewer.py); driver_bench.cpp describes them.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace testdrv {

int bench_program(int argc, char** argv);        // bench c|v PHASE PROGRAM [ARGS]
int bench_print_screen(int argc, char** argv);   // benchint5 PHASE
int bench_capture_floor(int argc, char** argv);  // capfloor PHASE BYTES
int bench_viewer_floor(int argc, char** argv);   // viewfloor PHASE FILE
int bench_vesa_floor(int argc, char** argv);     // vesafloor PHASE FILE (driver_bench_vesa.cpp)
int bench_vesa_capture_floor(int argc, char** argv);  // vesacapfloor PHASE BYTES (driver_bench_capture_vesa.cpp)
int bench_clock_check(int argc, char** argv);    // clockcheck CYCLES
int bench_int10_cost(int argc, char** argv);     // int10cost N (driver_bench_int10.cpp)

// Shared by the floors (driver_bench.cpp).
constexpr uint16_t buffer_bytes = 24000;   // the 16-colour viewer floor's blocks; the capture floor's buffer

// A DOS block of `bytes` (buffer_bytes + 4 unless told) for the run (0
// when DOS has none), and its release.
uint16_t allocate_buffer(uint16_t bytes = buffer_bytes + 4);
void free_buffer(uint16_t seg);
// The window's hooks of INT 21h and INT 10h on (window 'c' or 'v') or off.
void hook(bool on, char window = 0);
// Waits for the next tick to begin, then `phase` clocks more.
void wait_phase(uint16_t phase);
// Prints the window's figures; 0, or 3/4 when it never opened/closed.
int report();
// Polls the console (INT 21h 06h) until a key comes: the viewer window's end.
void poll_key();
// v = the number in text, at most max.
bool number(const char* text, unsigned long max, unsigned long& v);
// INT 21h with AX, BX, CX and DS:DX; AX back, *failed = carry.
uint16_t dos(uint16_t ax, uint16_t bx, uint16_t cx, pc::FarPtr p, bool* failed = nullptr);
uint16_t dos(uint16_t ax, uint16_t bx, uint16_t cx, const void* dx, bool* failed = nullptr);
uint32_t le32(const uint8_t* p);

}  // namespace testdrv
