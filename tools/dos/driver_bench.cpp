// The benchmarks' commands.  Each timed command first waits for a tick to
// begin and then PHASE more timer clocks (0 to 65535), so that runs with
// different phases start at different points of the tick and of the
// emulator's time slice, and prints one line: the window's length, the
// time spent inside DOS reads and writes, and their number, in timer
// clocks (1/1193182 s; see driver_bench.S for the windows), and the
// largest write's byte count.
//
//   bench c|v PHASE PROGRAM [ARGS]   runs PROGRAM (e.g. VSNAP.EXE /P, or
//                        VUEX.EXE FILE) with the capture (c) or viewer (v)
//                        window;
//   benchint5 PHASE      raises INT 05h and times the installed copy's
//                        capture (capture window);
//   capfloor PHASE BYTES the capture floor of the current screen: the file
//                        created, the header written (118 bytes, 1078 for
//                        256 colours), each screen row read with one Read
//                        Map Select per plane and string moves (a quarter
//                        of a 256-colour row a plane), unpacked, as many
//                        rows a write as BYTES of line buffer hold (at
//                        least one), the file closed;
//   viewfloor PHASE FILE the viewer floor: the mode set, the file opened,
//                        the palette loaded, the image's rows read in
//                        blocks of up to 24,000 bytes, each block's bytes
//                        copied unconverted to video memory with one Map
//                        Mask write and one string move of double words per
//                        plane, the key polled, the mode set back;
//   vesafloor PHASE FILE the viewer floor of the VESA screens
//                        (driver_bench_vesa.cpp);
//   clockcheck CYCLES    busy loops of 10 to 250 ms timed by the time
//                        stamps and by the BIOS tick count over many
//                        repetitions, with channel 0 in its own mode and
//                        then in mode 2.
#include "tools/dos/driver_bench.h"

#include <stdint.h>

#include "platform/console.h"
#include "platform/hw/bios_data.h"
#include "platform/hw/vectors.h"
#include "platform/hw/vga.h"
#include "platform/pc.h"
#include "platform/video_bios.h"
#include "tools/dos/driver.h"

extern "C" {
extern uint16_t bench_old21[2], bench_old10[2], bench_io_calls, bench_io_largest;
extern uint32_t bench_start[2], bench_end[2], bench_io_time;
void bench_reset(char window);
void bench_stamp(uint32_t t[2]);
void bench_int21();
void bench_int10();
void bench_plane_rows(uint16_t offset, uint16_t dst_seg, uint16_t dst_off, uint16_t columns);
void bench_copy_dwords(uint16_t dst_seg, uint16_t dst_off, uint16_t src_seg, uint16_t src_off, uint16_t bytes);
void bench_spin(uint32_t iterations);
}

namespace testdrv {

namespace {

constexpr uint8_t dos_vector = 0x21, video_vector = 0x10;

PC_PROGRAM_BUFFER(uint8_t, small_buffer, 128)
PC_PROGRAM_BUFFER(uint8_t, exec_block, 160)

}  // namespace

// The floors' buffer is a DOS memory block of its own for the run, so that
// the resident helpers (`later`) keep no more than TESTDRV's small image.
uint16_t allocate_buffer(uint16_t bytes) {
    pc::Regs r{};
    r.ax = 0x4800;
    r.bx = static_cast<uint16_t>((bytes + 15ul) / 16);
    pc::int21(r);
    return (r.flags & pc::flag_carry) ? 0 : r.ax;
}

void free_buffer(uint16_t seg) {
    pc::Regs r{};
    r.ax = 0x4900;
    r.es = seg;
    pc::int21(r);
}

namespace {
PC_PROGRAM_BUFFER(uint8_t, palette_table, 17)

uint16_t own(void (*f)()) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(f)); }

// Clocks from a to b (each ticks, clocks into the tick).
uint32_t clocks(const uint32_t a[2], const uint32_t b[2]) { return (b[0] - a[0]) * 65536u + b[1] - a[1]; }

uint32_t now_since(const uint32_t t0[2]) {
    uint32_t t[2];
    bench_stamp(t);
    return clocks(t0, t);
}
}  // namespace

void hook(bool on, char window) {
    pc::interrupts_off();
    if (on) {
        bench_reset(window);
        pc::FarPtr old = ivt::read_vector(dos_vector);
        bench_old21[0] = old.off;
        bench_old21[1] = old.seg;
        old = ivt::read_vector(video_vector);
        bench_old10[0] = old.off;
        bench_old10[1] = old.seg;
        ivt::write_vector(dos_vector, pc::FarPtr{own(bench_int21), pc::code_seg()});
        ivt::write_vector(video_vector, pc::FarPtr{own(bench_int10), pc::code_seg()});
    } else {
        ivt::write_vector(dos_vector, pc::FarPtr{bench_old21[0], bench_old21[1]});
        ivt::write_vector(video_vector, pc::FarPtr{bench_old10[0], bench_old10[1]});
    }
    pc::interrupts_on();
}

void wait_phase(uint16_t phase) {
    uint32_t first = bda::ticks();
    while (bda::ticks() == first) {
    }
    uint32_t t0[2];
    bench_stamp(t0);
    while (now_since(t0) < phase) {
    }
}

bool number(const char* text, unsigned long max, unsigned long& v) { return parse_number(text, v) && v <= max; }

void poll_key() {
    pc::Regs r;
    do {
        r = pc::Regs{};
        r.ax = 0x0600;
        r.dx = 0x00FF;
        pc::int21(r);
    } while (r.flags & pc::flag_zero);
}

int report() {
    if (!bench_start[0] && !bench_start[1]) return 3;
    if (!bench_end[0] && !bench_end[1]) return 4;
    pc::console_printf("%lu %lu %u %u\n", static_cast<unsigned long>(clocks(bench_start, bench_end)),
                       static_cast<unsigned long>(bench_io_time), bench_io_calls, bench_io_largest);
    return 0;
}

uint16_t dos(uint16_t ax, uint16_t bx, uint16_t cx, pc::FarPtr p, bool* failed) {
    pc::Regs r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.ds = p.seg;
    r.dx = p.off;
    pc::int21(r);
    if (failed) *failed = r.flags & pc::flag_carry;
    return r.ax;
}

uint16_t dos(uint16_t ax, uint16_t bx, uint16_t cx, const void* dx, bool* failed) {
    return dos(ax, bx, cx, pc::far_of(dx), failed);
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

int bench_program(int argc, char** argv) {
    unsigned long phase;
    if (argc < 4 || (argv[1][0] != 'c' && argv[1][0] != 'v') || !number(argv[2], 0xFFFF, phase)) return 1;
    char window = argv[1][0];
    argc -= 2, argv += 2;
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
    wait_phase(static_cast<uint16_t>(phase));
    hook(true, window);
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

int bench_print_screen(int argc, char** argv) {
    unsigned long phase;
    if (argc != 2 || !number(argv[1], 0xFFFF, phase)) return 1;
    wait_phase(static_cast<uint16_t>(phase));
    hook(true, 'c');
    asm volatile("int $0x05" ::: "memory");
    // The capture runs inside a later tick and ends before this code runs
    // again; 10 s without one is a failure.
    uint32_t first = bda::ticks();
    while (!bench_end[0] && !bench_end[1] && bda::ticks() - first < 182) {
    }
    hook(false);
    return report();
}

int bench_capture_floor(int argc, char** argv) {
    unsigned long phase, bytes;
    if (argc != 3 || !number(argv[1], 0xFFFF, phase) || !number(argv[2], 0xFFFF, bytes)) return 1;
    uint16_t crtc = bda::crtc_index_port();
    uint8_t overflow = vga::read_indexed(crtc, vga::crtc::overflow);
    uint16_t chars = static_cast<uint16_t>(vga::read_indexed(crtc, vga::crtc::horizontal_display_end) + 1);
    uint16_t row_bytes = static_cast<uint16_t>(vga::read_indexed(crtc, vga::crtc::offset) * 2);
    uint16_t rows = static_cast<uint16_t>(
        (vga::read_indexed(crtc, vga::crtc::vertical_display_end) | (overflow & 0x02) << 7 | (overflow & 0x40) << 3) + 1);
    // 256 colours: a row of pixels is (maximum scan line + 1) scan lines,
    // twice that when doubled, and the header has 256 colours.
    pc::interrupts_off();
    bool colour256 = vga::attribute_read(vga::attr::mode_control | vga::attr::display_on) & 0x40;
    vga::attribute_display_on();
    pc::interrupts_on();
    uint16_t header = 118;
    if (colour256) {
        uint8_t max_scan = vga::read_indexed(crtc, vga::crtc::max_scan_line);
        rows = static_cast<uint16_t>(rows / (((max_scan & 0x1F) + 1) << (max_scan >> 7)));
        header = 1078;
    }
    uint16_t row = static_cast<uint16_t>(chars * 4);
    if (bytes > buffer_bytes) bytes = buffer_bytes;
    if (row > bytes) bytes = row;
    uint16_t per_write = static_cast<uint16_t>(bytes / row);
    uint16_t seg = allocate_buffer();
    if (!seg) return 2;
    pc::FarPtr buffer{0, seg};
    char* name = reinterpret_cast<char*>(small_buffer());
    const char file[] = "BASE.BMP";
    for (int i = 0; i < 9; ++i) name[i] = file[i];

    wait_phase(static_cast<uint16_t>(phase));
    hook(true, 'c');
    bool failed;
    uint16_t handle = dos(0x3C00, 0, 0, name, &failed);
    if (failed) return hook(false), free_buffer(seg), 2;
    dos(0x4000, handle, header, buffer);
    uint16_t held = 0;
    for (uint16_t y = rows; y-- > 0;) {
        bench_plane_rows(static_cast<uint16_t>(y * row_bytes), seg, static_cast<uint16_t>(held * row), chars);
        if (++held == per_write || y == 0) {
            dos(0x4000, handle, static_cast<uint16_t>(held * row), buffer);
            held = 0;
        }
    }
    dos(0x3E00, handle, 0, nullptr);
    hook(false);
    free_buffer(seg);
    return report();
}

int bench_viewer_floor(int argc, char** argv) {
    unsigned long phase;
    if (argc != 3 || !number(argv[1], 0xFFFF, phase)) return 1;
    uint8_t* buffer = small_buffer();
    bool failed;
    uint16_t handle = dos(0x3D00, 0, 0, argv[2], &failed);
    if (failed) return 2;
    dos(0x3F00, handle, 118, buffer);
    dos(0x3E00, handle, 0, nullptr);
    uint32_t off_bits = le32(buffer + 10);
    int32_t width = static_cast<int32_t>(le32(buffer + 18));
    int32_t height = static_cast<int32_t>(le32(buffer + 22));
    uint16_t bits = buffer[28];
    uint8_t colours[16][4];
    for (int i = 0; i < 64; ++i) colours[i / 4][i % 4] = buffer[54 + i];
    bool top_down = height < 0;
    int32_t image_rows = top_down ? -height : height;
    bool large = width > 640 || image_rows > 480;
    int16_t screen_w = large ? 800 : 640, screen_h = large ? 600 : 480;
    int16_t w = width < screen_w ? static_cast<int16_t>(width) : screen_w;
    int16_t rows = image_rows < screen_h ? static_cast<int16_t>(image_rows) : screen_h;
    uint16_t nb = static_cast<uint16_t>((w + 7) / 8);
    int32_t length = (width * bits + 31) / 32 * 4;
    uint16_t row_bytes = static_cast<uint16_t>(screen_w / 8);
    if (w < 1 || rows < 1 || length > buffer_bytes || (bits != 1 && bits != 2 && bits != 4)) return 2;
    uint16_t planes = bits == 4 ? 4 : bits == 2 ? 2 : 1;
    uint16_t per_read = static_cast<uint16_t>(buffer_bytes / length);
    // The stored rows drawn: bottom-up files from (image_rows - rows) on.
    uint32_t first = off_bits + static_cast<uint32_t>(top_down ? 0 : image_rows - rows) * static_cast<uint32_t>(length);

    uint16_t seg = allocate_buffer();
    if (!seg) return 2;

    wait_phase(static_cast<uint16_t>(phase));
    hook(true, 'v');
    uint8_t saved = pc::video_mode();
    pc::set_video_mode(large ? 0x6A : 0x12);
    handle = dos(0x3D00, 0, 0, argv[2], &failed);
    if (failed) return pc::set_video_mode(saved), hook(false), free_buffer(seg), 2;
    // The palette as the viewer loads it.
    uint8_t* table = palette_table();
    for (int i = 0; i < 16; ++i) table[i] = static_cast<uint8_t>(i + 1);
    table[16] = 0;
    pc::Regs r{};
    pc::FarPtr t = pc::far_of(table);
    r.ax = 0x1002;
    r.es = t.seg;
    r.dx = t.off;
    pc::int10(r);
    for (uint16_t i = 0; i <= (1u << bits); ++i) {
        uint16_t k = i < (1u << bits) ? i : 0;
        r = pc::Regs{};
        r.ax = 0x1010;
        r.bx = i < (1u << bits) ? static_cast<uint16_t>(i + 1) : 0;
        r.dx = static_cast<uint16_t>(i < (1u << bits) ? (colours[k][2] >> 2) << 8 : 0);
        r.cx = static_cast<uint16_t>(i < (1u << bits) ? (colours[k][1] >> 2) << 8 | (colours[k][0] >> 2) : 0);
        pc::int10(r);
    }
    r = pc::Regs{};
    r.ax = 0x4200;
    r.bx = handle;
    r.cx = static_cast<uint16_t>(first >> 16);
    r.dx = static_cast<uint16_t>(first);
    pc::int21(r);
    if (planes == 1) vga::write_map_mask(0x01);
    for (int16_t done = 0; done < rows;) {
        uint16_t k = static_cast<uint16_t>(rows - done < per_read ? rows - done : per_read);
        dos(0x3F00, handle, static_cast<uint16_t>(k * length), pc::FarPtr{0, seg});
        // Screen rows of the block, the topmost first.
        int16_t top = top_down ? done : static_cast<int16_t>(rows - done - k);
        uint16_t at = static_cast<uint16_t>(top * row_bytes);
        for (uint16_t p = 0; p < planes; ++p) {
            if (planes > 1) vga::write_map_mask(static_cast<uint8_t>(1u << p));
            if (row_bytes == nb) {
                bench_copy_dwords(vga::memory_segment, at, seg, static_cast<uint16_t>(p * k * nb), static_cast<uint16_t>(k * nb));
            } else {
                for (uint16_t i = 0; i < k; ++i)
                    bench_copy_dwords(vga::memory_segment, static_cast<uint16_t>(at + i * row_bytes), seg,
                                      static_cast<uint16_t>(i * length + p * nb), nb);
            }
        }
        done = static_cast<int16_t>(done + k);
    }
    poll_key();
    dos(0x3E00, handle, 0, nullptr);
    pc::set_video_mode(saved);
    hook(false);
    free_buffer(seg);
    return report();
}

namespace {

// Channel 0 with the full divisor in mode 2 or 3 (counter 0, low then
// high byte, binary).
void set_timer_mode(uint8_t mode) {
    pc::interrupts_off();
    pc::out8(0x43, static_cast<uint8_t>(0x30 | mode << 1));
    pc::out8(0x40, 0);
    pc::out8(0x40, 0);
    pc::interrupts_on();
}

uint8_t timer_mode() {
    pc::interrupts_off();
    pc::out8(0x43, 0xE2);   // read-back: the status of channel 0 alone
    uint8_t status = pc::in8(0x40);
    pc::interrupts_on();
    return static_cast<uint8_t>(status >> 1 & 3);
}

void check_loops(unsigned long cycles) {
    static const uint16_t lengths[] = {10, 50, 100, 250};
    for (uint16_t ms : lengths) {
        uint32_t iterations = static_cast<uint32_t>(ms) * cycles / 2;
        // Stamped, at several phases.
        uint32_t low = 0xFFFFFFFF, high = 0;
        for (uint16_t i = 0; i < 5; ++i) {
            wait_phase(static_cast<uint16_t>(i * 13107u + i * 239u));
            uint32_t t0[2], t1[2];
            bench_stamp(t0);
            bench_spin(iterations);
            bench_stamp(t1);
            uint32_t c = clocks(t0, t1);
            if (c < low) low = c;
            if (c > high) high = c;
        }
        // Counted in ticks, tick edge to tick edge, over about 2 s.
        uint16_t repeats = static_cast<uint16_t>(2000 / ms);
        wait_phase(0);
        uint32_t start = bda::ticks();
        for (uint16_t i = 0; i < repeats; ++i) bench_spin(iterations);
        uint32_t ticks = bda::ticks() - start;
        pc::console_printf("mode %u ms %u stamped %lu %lu ticks %lu repeats %u\n", timer_mode(), ms,
                           static_cast<unsigned long>(low), static_cast<unsigned long>(high),
                           static_cast<unsigned long>(ticks), repeats);
    }
}

}  // namespace

int bench_clock_check(int argc, char** argv) {
    unsigned long cycles;
    if (argc != 2 || !number(argv[1], 1000000, cycles) || cycles < 100) return 1;
    uint8_t mode = timer_mode();
    check_loops(cycles);
    set_timer_mode(mode == 2 ? 3 : 2);
    check_loops(cycles);
    set_timer_mode(mode);
    return 0;
}

}  // namespace testdrv
