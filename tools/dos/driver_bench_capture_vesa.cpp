// `vesacapfloor PHASE BYTES`: the capture floor of the VESA mode on now
// (tools/bench_capture_vesa.py): BASE.BMP made with the header VSNAP
// writes for the mode and its rows bottom-up, each row's bytes copied
// unconverted out of the window (bank by bank, 4F05h, string moves of
// double words), as many rows a write as BYTES hold (at least one).  The
// mode's record is read before the window; the work is in
// bench_vesa_capture.S.
#include <stdint.h>

#include "tools/dos/driver_bench.h"

extern "C" {
uint16_t bench_vesa_floor_setup(uint16_t seg, uint16_t bytes);
uint16_t bench_vesa_floor_run(const char* name);
}

namespace testdrv {

namespace {
constexpr uint16_t block_bytes = 0xFFF0;   // the rows of one write, at most
}

int bench_vesa_capture_floor(int argc, char** argv) {
    unsigned long phase, bytes;
    if (argc != 3 || !number(argv[1], 0xFFFF, phase) || !number(argv[2], block_bytes, bytes)) return 1;
    uint16_t seg = allocate_buffer(block_bytes);
    if (!seg) return 2;
    uint16_t code = 2;
    if (bench_vesa_floor_setup(seg, static_cast<uint16_t>(bytes))) {
        wait_phase(static_cast<uint16_t>(phase));
        hook(true, 'c');
        code = bench_vesa_floor_run("BASE.BMP");
        hook(false);
    }
    free_buffer(seg);
    return code ? code : report();
}

}  // namespace testdrv
