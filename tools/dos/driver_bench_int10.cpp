// `int10cost N`: the time of N calls of INT 10h AH = 0Fh (the video mode)
// and of N calls of AX = 4F05h BX = 0, DX = 0 (window A to bank 0), each
// timed eight times from a tick's start, in timer clocks: one line a
// function, its eight figures.  tools/bench_capture_vesa.py runs it with
// and without VSNAP installed; the difference is the cost of the hook.
#include <stdint.h>

#include "platform/console.h"
#include "tools/dos/driver_bench.h"

extern "C" void bench_stamp(uint32_t t[2]);

namespace testdrv {

int bench_int10_cost(int argc, char** argv) {
    unsigned long n;
    if (argc != 2 || !number(argv[1], 0xFFFF, n) || n == 0) return 1;
    static const uint16_t functions[] = {0x0F00, 0x4F05};
    for (uint16_t ax : functions) {
        pc::console_printf("%X", ax);
        for (int run = 0; run < 8; ++run) {
            uint32_t t0[2], t1[2];
            uint16_t count = static_cast<uint16_t>(n);
            wait_phase(0);
            bench_stamp(t0);
            // The registers the BIOS returns in are loaded again for each call.
            asm volatile(
                "1:\n\tpushw %%ax\n\tpushw %%bx\n\tpushw %%dx\n\tpushw %%bp\n\t"
                "int $0x10\n\t"
                "popw %%bp\n\tpopw %%dx\n\tpopw %%bx\n\tpopw %%ax\n\tloop 1b"
                : "+c"(count)
                : "a"(ax), "b"(0), "d"(0)
                : "si", "di", "cc", "memory");
            bench_stamp(t1);
            pc::console_printf(" %lu", static_cast<unsigned long>((t1[0] - t0[0]) * 65536u + t1[1] - t0[1]));
        }
        pc::console_printf("\n");
    }
    return 0;
}

}  // namespace testdrv
