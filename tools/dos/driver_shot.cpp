// Screen shots of a linear screen, for the viewer's tests: `shots` stays
// resident with an INT 21h filter (shot_int21.S); `shot FILE W H` arms the
// resident copy, so that the next program's first console poll writes the
// top-left W x H pixels of the screen in force to FILE, then puts Enter
// into the keyboard buffer, which ends a viewer waiting for its key.
// The screen is read back through the VESA window and its banks (4F03h,
// 4F01h, 4F05h), or from A000h in mode 13h.
//
// FILE: "SHOT", the mode (16 bits: the VESA mode, or the BIOS mode),
// bits a pixel (8), red, green, blue field sizes and positions (6 bytes),
// W, H (16 bits each), the 256 DAC entries (red, green, blue, 6 bits
// each), then H rows of W pixels, each pixel's bytes as the frame holds
// them.  In the 16-colour modes (bits 4): the 16 attribute palette
// registers after the DAC, then for each row its four planes' bytes.
#include "platform/console.h"
#include "platform/hw/vga.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"

extern "C" char shot_int21[];
extern "C" uint16_t shot_old21[2];
extern "C" uint8_t shot_armed;

namespace testdrv {

namespace {

// Set by `shot` in the resident copy (at the same offsets as in this one).
char shot_file[80];
uint16_t shot_width, shot_height;

uint8_t mode_record[256];
uint8_t row[6400];

uint16_t dos_call(uint16_t ax, uint16_t bx, uint16_t cx, const void* dx) {
    pc::Regs r{};
    pc::FarPtr p = pc::far_of(dx);
    r.ax = ax, r.bx = bx, r.cx = cx, r.ds = p.seg, r.dx = p.off;
    pc::int21(r);
    return (r.flags & pc::flag_carry) ? 0xFFFF : r.ax;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

int install_shots(int, char**) {
    pc::interrupts_off();
    shot_old21[0] = pc::peek16(0, 0x21 * 4);
    shot_old21[1] = pc::peek16(0, 0x21 * 4 + 2);
    pc::poke16(0, 0x21 * 4, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(shot_int21)));
    pc::poke16(0, 0x21 * 4 + 2, pc::code_seg());
    pc::interrupts_on();
    pc::console_line("shots installed");
    stay_resident();
}

int arm_shot(int argc, char** argv) {
    unsigned long w, h;
    if (argc != 4 || !parse_number(argv[2], w) || !parse_number(argv[3], h) || w > 1600 || h > 1200) return 1;
    uint16_t seg = pc::peek16(0, 0x21 * 4 + 2);
    if (pc::peek16(0, 0x21 * 4) != static_cast<uint16_t>(reinterpret_cast<uintptr_t>(shot_int21))) {
        pc::console_line("shots not installed");
        return 2;
    }
    uint16_t i = 0;
    for (; argv[1][i] && i < sizeof shot_file - 1; ++i)
        pc::poke8(seg, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(shot_file) + i), static_cast<uint8_t>(argv[1][i]));
    pc::poke8(seg, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(shot_file) + i), 0);
    pc::poke16(seg, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&shot_width)), static_cast<uint16_t>(w));
    pc::poke16(seg, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&shot_height)), static_cast<uint16_t>(h));
    pc::poke8(seg, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&shot_armed)), 1);
    return 0;
}

}  // namespace testdrv

namespace testdrv {
namespace {

// The 16-colour modes: plane p of each row (Read Map Select), W / 8 bytes
// rounded up, planes 0 to 3; the header's field bytes hold the 16
// attribute palette registers instead.
void write_planar_rows(uint16_t handle, uint16_t pitch) {
    uint16_t bytes = static_cast<uint16_t>((shot_width + 7) / 8);
    for (uint16_t y = 0; y < shot_height; ++y)
        for (uint8_t p = 0; p < 4; ++p) {
            pc::out8(vga::graphics_index, vga::gc::read_map_select);
            pc::out8(static_cast<uint16_t>(vga::graphics_index + 1), p);
            for (uint16_t i = 0; i < bytes; ++i) row[i] = pc::peek8(0xA000, static_cast<uint16_t>(y * pitch + i));
            dos_call(0x4000, handle, bytes, row);
        }
}

void write_shot();

}  // namespace
}  // namespace testdrv

// Runs in the resident copy from shot_int21, DS = ES = SS = its segment.
extern "C" void testdrv_take_shot() {
    testdrv::write_shot();
    // Enter for the viewer's key wait.
    uint16_t ax = 0x0500;
    asm volatile("int $0x16" : "+a"(ax) : "c"(0x1C0D) : "memory", "cc");
}

namespace testdrv {
namespace {
void write_shot() {
    uint8_t header[20] = {'S', 'H', 'O', 'T'};
    pc::Regs r{};
    r.ax = 0x4F03;
    pc::int10(r);
    bool vesa = r.ax == 0x004F && (r.bx & 0x3FFF) >= 0x100;
    uint16_t mode = static_cast<uint16_t>(r.bx & 0x3FFF), pitch = 320, granularity = 64, window_seg = 0xA000;
    uint8_t bits = 8;
    if (vesa) {
        r = pc::Regs{};
        pc::FarPtr p = pc::far_of(mode_record);
        r.ax = 0x4F01, r.cx = mode, r.es = p.seg, r.di = p.off;
        pc::int10(r);
        pitch = le16(mode_record + 16);
        granularity = le16(mode_record + 4);
        window_seg = le16(mode_record + 8);
        bits = mode_record[25];
        for (int i = 0; i < 6; ++i) header[9 + i] = mode_record[31 + i];
    } else {
        r = pc::Regs{};
        r.ax = 0x0F00;
        pc::int10(r);
        mode = pc::lo(r.ax) & 0x7F;
    }
    bool planar = !vesa && mode != 0x13;
    uint8_t attributes[16];
    if (planar) {
        bits = 4;
        for (uint8_t i = 0; i < 16; ++i) {
            pc::in8(0x3DA);
            pc::out8(0x3C0, i);
            attributes[i] = pc::in8(0x3C1);
        }
        pc::in8(0x3DA);
        pc::out8(0x3C0, 0x20);
        pitch = mode == 0x6A ? 100 : 80;
    }
    header[4] = static_cast<uint8_t>(mode), header[5] = static_cast<uint8_t>(mode >> 8), header[6] = bits;
    header[15] = static_cast<uint8_t>(shot_width), header[16] = static_cast<uint8_t>(shot_width >> 8);
    header[17] = static_cast<uint8_t>(shot_height), header[18] = static_cast<uint8_t>(shot_height >> 8);
    uint16_t handle = dos_call(0x3C00, 0, 0, shot_file);
    if (handle == 0xFFFF) return;
    dos_call(0x4000, handle, 19, header);
    pc::out8(vga::dac_read_index, 0);
    for (uint16_t i = 0; i < 768; ++i) row[i] = pc::in8(vga::dac_data);
    dos_call(0x4000, handle, 768, row);
    if (planar) {
        dos_call(0x4000, handle, 16, attributes);
        write_planar_rows(handle, pitch);
        dos_call(0x3E00, handle, 0, nullptr);
        return;
    }
    uint16_t bytes = static_cast<uint16_t>(shot_width * ((bits + 7) / 8));
    uint32_t granule = uint32_t(granularity) * 1024;
    uint16_t bank = 0xFFFF;
    for (uint16_t y = 0; y < shot_height; ++y) {
        uint32_t at = uint32_t(y) * pitch;
        for (uint16_t i = 0; i < bytes; ++i, ++at) {
            uint16_t b = static_cast<uint16_t>(at / granule);
            if (vesa && b != bank) {
                // Window A at granule b, so that `at` lies in its first granule.
                r = pc::Regs{};
                r.ax = 0x4F05, r.bx = 0, r.dx = b;
                pc::int10(r);
                bank = b;
            }
            row[i] = pc::peek8(window_seg, static_cast<uint16_t>(vesa ? at % granule : at));
        }
        dos_call(0x4000, handle, bytes, row);
    }
    dos_call(0x3E00, handle, 0, nullptr);
}
}  // namespace
}  // namespace testdrv
