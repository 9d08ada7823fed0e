// `vesafloor PHASE FILE [screen]`: the floor of VUEX's drawing on a VESA
// screen, for an uncompressed 8-bit or 24-bit file.
//
// Before the window: the header and the colour table read, and the mode
// VUEX takes for the picture found in the BIOS's list (4F00h, 4F01h): the
// smallest 256-colour mode (8 bits), or direct-colour mode of 24 or 32
// bits a pixel (24 bits), that holds it.  In the window: the mode set
// (4F02h), the file opened, for 8 bits the colour table put into the DAC
// as VUEX puts it, the stored rows read in VUEX's blocks (as many whole
// rows as its input buffer holds, one DOS read each, after one seek), and
// each row's stored bytes copied unconverted to y * pitch of the frame
// buffer through the mode's window: the rows that lie wholly in one bank
// after one selection, one double-word string move each, a row that
// crosses a bank boundary split there, the bank selected with 4F05h, as
// VUEX selects it; then the key polled.  With `screen` each row copies as many
// bytes as the screen row VUEX writes (the mode's bytes a pixel), read
// from the stored row and on past it.  Mode 3 comes back after the
// window.  Prints the mode and its bits a pixel before the figures.
#include <stdint.h>

#include "platform/console.h"
#include "platform/hw/vga.h"
#include "platform/pc.h"
#include "platform/video_bios.h"
#include "tools/dos/driver_bench.h"
#include "viewer/buffers.h"

namespace testdrv {

namespace {

constexpr uint16_t vesa_ok = 0x004F;
constexpr uint16_t table_bytes = 1024;

// The colour table and the controller's record lie in the run's buffer
// block until the rows come (TESTDRV's segment has little room).
constexpr uint16_t table_in_block = 0, controller_at = table_bytes;

PC_PROGRAM_BUFFER(uint8_t, file_header, 118)
PC_PROGRAM_BUFFER(uint8_t, mode_record, 256)

struct VesaMode {
    uint16_t number, width, height, pitch;
    uint8_t bits;
    uint8_t window;            // 0 window A, 1 window B
    uint16_t window_segment;
    uint32_t window_span;      // bytes one bank shows
    uint16_t bank_step;        // granules from one bank to the next
};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint16_t vesa_call(uint16_t ax, uint16_t cx, pc::FarPtr p) {
    pc::Regs r{};
    r.ax = ax, r.cx = cx, r.es = p.seg, r.di = p.off;
    pc::int10(r);
    return r.ax;
}

// Mode `number` as a banked graphics mode of the wanted pixel format.
bool read_mode(uint16_t number, bool direct, VesaMode& v) {
    uint8_t* m = mode_record();
    for (int i = 0; i < 256; ++i) m[i] = 0;
    if (vesa_call(0x4F01, number, pc::far_of(m)) != vesa_ok || (le16(m) & 0x13) != 0x13 || m[24] != 1) return false;
    uint8_t bits = m[25], model = m[27];
    if (direct ? model != 6 || (bits != 24 && bits != 32) : model != 4 || bits != 8) return false;
    uint8_t window = (m[2] & 0x05) == 0x05 ? 0 : (m[3] & 0x05) == 0x05 ? 1 : 2;
    uint16_t granularity = le16(m + 4), size = le16(m + 6);
    if (window == 2 || granularity == 0 || size < granularity) return false;
    v.number = number;
    v.width = le16(m + 18);
    v.height = le16(m + 20);
    v.pitch = le16(m + 16);
    v.bits = bits;
    v.window = window;
    v.window_segment = le16(m + 8 + 2 * window);
    v.bank_step = static_cast<uint16_t>(size / granularity);
    v.window_span = static_cast<uint32_t>(v.bank_step) * granularity * 1024u;
    return true;
}

// The smallest listed mode of the format that holds w x h (the
// controller's record at seg:controller_at).
bool find_mode(bool direct, uint32_t w, uint32_t h, uint16_t seg, VesaMode& best) {
    for (uint16_t i = 0; i < 512; ++i) pc::poke8(seg, static_cast<uint16_t>(controller_at + i), 0);
    pc::poke16(seg, controller_at, 'V' | 'B' << 8);
    pc::poke16(seg, controller_at + 2, 'E' | '2' << 8);
    if (vesa_call(0x4F00, 0, pc::FarPtr{controller_at, seg}) != vesa_ok) return false;
    uint16_t list_off = pc::peek16(seg, controller_at + 14), list_seg = pc::peek16(seg, controller_at + 16);
    bool found = false;
    for (uint16_t i = 0; i < 512; ++i) {
        uint16_t number = pc::peek16(list_seg, static_cast<uint16_t>(list_off + 2 * i));
        if (number == 0xFFFF) break;
        VesaMode v;
        if (!read_mode(number, direct, v) || v.width < w || v.height < h) continue;
        if (!found || static_cast<uint32_t>(v.width) * v.height < static_cast<uint32_t>(best.width) * best.height) best = v;
        found = true;
    }
    return found;
}

PC_PROGRAM_BUFFER(uint16_t, current_bank, 1)

void select_bank(const VesaMode& v, uint16_t bank) {
    pc::Regs r{};
    r.ax = 0x4F05;
    r.bx = v.window;
    r.dx = static_cast<uint16_t>(bank * v.bank_step);
    pc::int10(r);
    *current_bank() = bank;
}

// Frame buffer byte `at`: its bank selected when it is not the one in
// force, its offset in the window returned, `room` the bytes from there
// to the bank's end.
uint16_t window_offset(const VesaMode& v, uint32_t at, uint32_t& room) {
    uint16_t bank = static_cast<uint16_t>(at / v.window_span);
    uint32_t off = at % v.window_span;
    if (bank != *current_bank()) select_bank(v, bank);
    room = v.window_span - off;
    return static_cast<uint16_t>(off);
}

// `bytes` bytes from src to `at` on, split where a bank ends.
void copy_bytes(const VesaMode& v, uint32_t at, pc::FarPtr src, uint16_t bytes) {
    while (bytes > 0) {
        uint32_t room;
        uint16_t off = window_offset(v, at, room);
        uint16_t n = room < bytes ? static_cast<uint16_t>(room) : bytes;
        pc::far_copy_dwords(pc::FarPtr{off, v.window_segment}, src, n);
        src.off = static_cast<uint16_t>(src.off + n);
        at += n;
        bytes = static_cast<uint16_t>(bytes - n);
    }
}

// Rows y, y + step, ... from src, src + stride, ..., `bytes` each, to
// y * pitch: the rows that lie wholly in one bank after one selection,
// one string move each; a row that crosses a bank boundary split there.
void copy_rows(const VesaMode& v, uint16_t y, int16_t step, pc::FarPtr src, uint16_t stride, uint16_t rows, uint16_t bytes) {
    int16_t dst_step = static_cast<int16_t>(step * static_cast<int16_t>(v.pitch));
    while (rows > 0) {
        uint16_t n = 1;
        uint32_t at = static_cast<uint32_t>(y) * v.pitch, room;
        uint16_t off = window_offset(v, at, room);
        if (room < bytes) {
            copy_bytes(v, at, src, bytes);
        } else {
            n = static_cast<uint16_t>((step < 0 ? off : room - bytes) / v.pitch + 1);
            if (n > rows) n = rows;
            pc::far_copy_rows(pc::FarPtr{off, v.window_segment}, dst_step, src, stride, bytes, n);
        }
        y = static_cast<uint16_t>(y + step * static_cast<int16_t>(n));
        src.off = static_cast<uint16_t>(src.off + n * stride);
        rows = static_cast<uint16_t>(rows - n);
    }
}

}  // namespace

int bench_vesa_floor(int argc, char** argv) {
    unsigned long phase;
    if (argc < 3 || argc > 4 || !number(argv[1], 0xFFFF, phase)) return 1;
    bool screen_bytes = argc == 4 && argv[3][0] == 's';
    uint8_t* header = file_header();
    uint16_t seg = allocate_buffer();
    if (!seg) return 2;
    bool failed;
    uint16_t handle = dos(0x3D00, 0, 0, argv[2], &failed);
    if (failed) return free_buffer(seg), 2;
    dos(0x3F00, handle, 118, header);
    uint32_t table_at = 14 + le32(header + 14);
    dos(0x4200, handle, static_cast<uint16_t>(table_at >> 16), pc::FarPtr{static_cast<uint16_t>(table_at), 0});
    for (uint16_t i = 0; i < table_bytes; ++i) pc::poke8(seg, static_cast<uint16_t>(table_in_block + i), 0);
    dos(0x3F00, handle, table_bytes, pc::FarPtr{table_in_block, seg});
    dos(0x3E00, handle, 0, nullptr);
    uint32_t off_bits = le32(header + 10);
    int32_t width = static_cast<int32_t>(le32(header + 18));
    int32_t height = static_cast<int32_t>(le32(header + 22));
    uint16_t bits = header[28];
    bool top_down = height < 0;
    int32_t image_rows = top_down ? -height : height;
    VesaMode v{};
    if (width < 1 || image_rows < 1 || (bits != 8 && bits != 24) || le32(header + 30) != 0 ||
        !find_mode(bits == 24, static_cast<uint32_t>(width), static_cast<uint32_t>(image_rows), seg, v))
        return free_buffer(seg), 2;
    int16_t w = width < v.width ? static_cast<int16_t>(width) : static_cast<int16_t>(v.width);
    int16_t rows = image_rows < v.height ? static_cast<int16_t>(image_rows) : static_cast<int16_t>(v.height);
    int32_t length = (width * bits + 31) / 32 * 4;
    uint16_t stored = static_cast<uint16_t>(w * (bits / 8));
    uint16_t copied = screen_bytes ? static_cast<uint16_t>(w * (v.bits / 8)) : stored;
    if (length > static_cast<int32_t>(vuex::input_buffer_size)) return free_buffer(seg), 2;
    uint16_t per_read = static_cast<uint16_t>(vuex::input_buffer_size / length);
    if ((per_read - 1) * length + copied > buffer_bytes + 4) return free_buffer(seg), 2;
    // The stored rows drawn: bottom-up files from (image_rows - rows) on.
    uint32_t first = off_bits + static_cast<uint32_t>(top_down ? 0 : image_rows - rows) * static_cast<uint32_t>(length);

    wait_phase(static_cast<uint16_t>(phase));
    hook(true, 'v');
    uint8_t saved = pc::video_mode();
    pc::Regs r{};
    r.ax = 0x4F02;
    r.bx = v.number;
    pc::int10(r);
    handle = dos(0x3D00, 0, 0, argv[2], &failed);
    if (r.ax != vesa_ok || failed) return pc::set_video_mode(saved), hook(false), free_buffer(seg), 2;
    if (bits == 8) {
        // Red, green, blue of each entry, 6 bits, FS loaded once.
        pc::out8(vga::dac_write_index, 0);
        uint16_t t = table_in_block, port = vga::dac_data, end = table_in_block + table_bytes;
        asm volatile(
            "movw %w3, %%fs\n"
            "1:\n\t"
            "movb %%fs:2(%%bx), %%al\n\tshrb $2, %%al\n\toutb %%al, %%dx\n\t"
            "movb %%fs:1(%%bx), %%al\n\tshrb $2, %%al\n\toutb %%al, %%dx\n\t"
            "movb %%fs:(%%bx), %%al\n\tshrb $2, %%al\n\toutb %%al, %%dx\n\t"
            "addw $4, %%bx\n\tcmpw %w2, %%bx\n\tjb 1b"
            : "+b"(t)
            : "d"(port), "r"(end), "r"(seg)
            : "ax", "cc", "memory");
    }
    dos(0x4200, handle, static_cast<uint16_t>(first >> 16), pc::FarPtr{static_cast<uint16_t>(first), 0});
    *current_bank() = 0xFFFF;
    for (int16_t done = 0; done < rows;) {
        uint16_t k = static_cast<uint16_t>(rows - done < per_read ? rows - done : per_read);
        dos(0x3F00, handle, static_cast<uint16_t>(k * length), pc::FarPtr{0, seg});
        uint16_t y = static_cast<uint16_t>(top_down ? done : rows - 1 - done);
        copy_rows(v, y, top_down ? 1 : -1, pc::FarPtr{0, seg}, static_cast<uint16_t>(length), k, copied);
        done = static_cast<int16_t>(done + k);
    }
    poll_key();
    dos(0x3E00, handle, 0, nullptr);
    pc::set_video_mode(saved);
    hook(false);
    free_buffer(seg);
    pc::console_printf("mode %X %u ", v.number, v.bits);
    return report();
}

}  // namespace testdrv
