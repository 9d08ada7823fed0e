// The capture benchmark's two halves:
//   bench PROGRAM [ARGS]  runs PROGRAM (e.g. VSNAP.EXE /P) and prints the
//                         time from its first file creation to its last
//                         close: the capture without its tones;
//   baseline              only the unavoidable work of a capture of the
//                         current screen, timed the same way: the file
//                         created, 118 header bytes written, per byte
//                         column the four plane selections and reads, one
//                         write a row, the file closed.
// Times are printed in timer units (1/1193182 s).
#include "tools/dos/driver_bench.h"

#include <stdint.h>

#include "platform/console.h"
#include "platform/hw/bios_data.h"
#include "platform/hw/vectors.h"
#include "platform/hw/vga.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"

extern "C" {
extern uint16_t bench_old21[2];
extern uint32_t bench_start[2], bench_end[2];
void bench_int21();
void bench_rows(uint16_t offset, pc::FarPtr dst, uint16_t columns);
}

namespace testdrv {

namespace {

constexpr uint8_t dos_vector = 0x21;

PC_PROGRAM_BUFFER(uint8_t, bench_buffer, 1600)
PC_PROGRAM_BUFFER(uint8_t, exec_block, 160)

void hook(bool on) {
    pc::interrupts_off();
    if (on) {
        bench_start[0] = bench_start[1] = bench_end[0] = bench_end[1] = 0;
        pc::FarPtr old = ivt::read_vector(dos_vector);
        bench_old21[0] = old.off;
        bench_old21[1] = old.seg;
        ivt::write_vector(dos_vector, pc::FarPtr{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&bench_int21)), pc::code_seg()});
    } else {
        ivt::write_vector(dos_vector, pc::FarPtr{bench_old21[0], bench_old21[1]});
    }
    pc::interrupts_on();
}

int report() {
    uint32_t elapsed = (bench_end[0] - bench_start[0]) * 65536u + bench_end[1] - bench_start[1];
    if (!bench_start[0] && !bench_start[1]) return 3;
    pc::console_printf("%lu\n", static_cast<unsigned long>(elapsed));
    return 0;
}

}  // namespace

int bench_program(int argc, char** argv) {
    if (argc < 2) return 1;
    // Parameter block, then the command tail, then the program's name.
    uint8_t* b = exec_block();
    for (int i = 0; i < 160; ++i) b[i] = 0;
    pc::FarPtr block = pc::far_of(b);
    uint8_t* tail = b + 16;
    uint8_t n = 0;
    for (int i = 2; i < argc; ++i) {
        tail[1 + n++] = ' ';
        for (const char* p = argv[i]; *p && n < 100; ++p) tail[1 + n++] = static_cast<uint8_t>(*p);
    }
    tail[0] = n;
    tail[1 + n] = '\r';
    char* name = reinterpret_cast<char*>(b + 128);
    for (int i = 0; argv[1][i] && i < 31; ++i) name[i] = argv[1][i];
    pc::poke16(block.seg, static_cast<uint16_t>(block.off + 2), static_cast<uint16_t>(block.off + 16));
    pc::poke16(block.seg, static_cast<uint16_t>(block.off + 4), block.seg);
    for (int i = 6; i < 14; i += 4) {   // both FCBs: an empty one
        pc::poke16(block.seg, static_cast<uint16_t>(block.off + i), static_cast<uint16_t>(block.off + 112));
        pc::poke16(block.seg, static_cast<uint16_t>(block.off + i + 2), block.seg);
    }
    hook(true);
    pc::Regs r{};
    r.ax = 0x4B00;
    r.ds = block.seg;
    r.dx = static_cast<uint16_t>(block.off + 128);
    r.es = block.seg;
    r.bx = block.off;
    pc::int21(r);
    hook(false);
    if (r.flags & pc::flag_carry) return 2;
    return report();
}

int bench_baseline(int argc, char**) {
    if (argc != 1) return 1;
    uint16_t crtc = bda::crtc_index_port();
    uint8_t overflow = vga::read_indexed(crtc, vga::crtc::overflow);
    uint16_t chars = static_cast<uint16_t>(vga::read_indexed(crtc, vga::crtc::horizontal_display_end) + 1);
    uint16_t row_bytes = static_cast<uint16_t>(vga::read_indexed(crtc, vga::crtc::offset) * 2);
    uint16_t rows = static_cast<uint16_t>(
        (vga::read_indexed(crtc, vga::crtc::vertical_display_end) | (overflow & 0x02) << 7 | (overflow & 0x40) << 3) + 1);
    if (chars > 100) return 2;
    pc::FarPtr buffer = pc::far_of(bench_buffer());
    const char name[] = "BASE.BMP";
    for (int i = 0; i < 9; ++i) bench_buffer()[i] = static_cast<uint8_t>(name[i]);

    hook(true);
    pc::Regs r{};
    r.ax = 0x3C00;
    r.ds = buffer.seg;
    r.dx = buffer.off;
    pc::int21(r);
    if (r.flags & pc::flag_carry) return hook(false), 2;
    uint16_t handle = r.ax;
    auto write = [&](uint16_t count) {
        pc::Regs w{};
        w.ax = 0x4000;
        w.bx = handle;
        w.cx = count;
        w.ds = buffer.seg;
        w.dx = buffer.off;
        pc::int21(w);
    };
    write(118);
    for (uint16_t y = rows; y-- > 0;) {
        bench_rows(static_cast<uint16_t>(y * row_bytes), buffer, chars);
        write(static_cast<uint16_t>(chars * 4));
    }
    r = pc::Regs{};
    r.ax = 0x3E00;
    r.bx = handle;
    pc::int21(r);
    hook(false);
    return report();
}

}  // namespace testdrv
