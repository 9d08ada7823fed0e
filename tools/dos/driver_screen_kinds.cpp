// Screens of the other kinds for capture tests: 256 colours (mode 13h and
// Mode X) and text, each filled with a pattern that is a function of the
// position in video memory alone (tests/dos/screens.py has the same
// functions), the fonts from the video BIOS, and the index registers a
// capture must leave as it found them.
//
//   pattern256   mode 13h: byte o of the chained window = colour256(o)
//   modex        mode 13h made 320x240 unchained (Mode X); byte a of plane p
//                = colour256(4a + p)
//   dacramp      the 256 DAC entries of dac_ramp(i)
//   textpattern  text: cell i (code, attribute) = text_cell(i), 16384 cells
//   fonts        font block 0 = the BIOS's 8x16 font, block 1 = its 8x14 font
//                (rows 14 and 15 of each glyph the 8x16 font's), attribute
//                bit 3 selecting block 1
//   rows50       text: the BIOS's 8x8 font and as many rows as it gives
//                (INT 10h AX=1112h: 50 on 400 lines)
//   fontdump F   the BIOS's fonts as INT 10h AX=1130h reports them, into F:
//                8x16 (BH=6), 8x14 (BH=2), 8x8 (BH=3, then BH=4)
//   indexes int5 N | key
//                sets the CRT controller, sequencer and GC index registers
//                to 13h, 03h, 07h and the attribute controller's to 31h with
//                its flip-flop expecting data; raises INT 05h and waits N
//                ticks (or marks "waitkey" and waits for a BIOS key); then
//                prints them: "indexes 13 03 07 31 data"
#include "tools/dos/driver_screen_kinds.h"

#include <stdint.h>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/hw/vga.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"

namespace testdrv {

namespace {

constexpr uint16_t crtc_port = vga::crtc_colour_index;

uint8_t colour256(uint32_t v) { return static_cast<uint8_t>((v * 2654435761u) >> 24); }

void write_crtc(uint8_t index, uint8_t value) { vga::write_indexed(crtc_port, index, value); }

// The BIOS's font of kind `bh` (INT 10h AX=1130h): its far address.
pc::FarPtr bios_font(uint8_t bh) {
    pc::Regs r{};
    r.ax = 0x1130;
    r.bx = static_cast<uint16_t>(bh << 8);
    pc::int10(r);
    return pc::FarPtr{r.bp, r.es};
}

// Loads `count` glyphs of `height` bytes from `font` into font block `block`
// (INT 10h AX=1100h: the character height stays).
void load_font(pc::FarPtr font, uint8_t block, uint8_t height) {
    pc::Regs r{};
    r.ax = 0x1100;
    r.bx = static_cast<uint16_t>(height << 8 | block);
    r.cx = 256;
    r.dx = 0;
    r.es = font.seg;
    r.bp = font.off;
    pc::int10(r);
}

// The attribute controller's index, and whether its flip-flop expects
// data: a write moves the index in the index state, and reaches the
// indexed register in the data state.  The probe written is what that
// register holds (V), unless V is the index as read (QEMU's VGA reads 0 in
// the data state); then V ^ 1, and V goes back after.
uint8_t attribute_index(bool& expects_data) {
    uint8_t index = pc::in8(vga::attribute_port);
    uint8_t value = pc::in8(vga::attribute_data_read);
    uint8_t probe = ((index ^ value) & 0x3F) ? value : static_cast<uint8_t>(value ^ 1);
    pc::out8(vga::attribute_port, probe);
    vga::attribute_reset_flip_flop();
    uint8_t after = pc::in8(vga::attribute_port);
    expects_data = ((after ^ probe) & 0x3F) != 0;
    if (expects_data) {
        pc::out8(vga::attribute_port, after);
        pc::out8(vga::attribute_port, value);
        pc::out8(vga::attribute_port, after);
        return after;
    }
    pc::out8(vga::attribute_port, index);
    vga::attribute_reset_flip_flop();
    return index;
}

void wait_ticks(unsigned long n) {
    pc::interrupts_on();
    uint16_t start = pc::peek16(0x40, 0x6C);
    while (static_cast<uint16_t>(pc::peek16(0x40, 0x6C) - start) < n) {
    }
}

}  // namespace

int screen_pattern256(int argc, char**) {
    if (argc != 1) return 1;
    uint16_t o = 0;
    do pc::poke8(vga::memory_segment, o, colour256(o));
    while (++o != 0);
    return 0;
}

int screen_mode_x(int argc, char**) {
    if (argc != 1) return 1;
    pc::interrupts_off();
    vga::write_indexed(vga::sequencer_index, vga::seq::memory_mode, 0x06);   // chain-4 off
    vga::write_indexed(vga::sequencer_index, 0x00, 0x01);                  // synchronous reset
    pc::out8(vga::misc_output_write, 0xE3);                                // 480 lines' clock
    vga::write_indexed(vga::sequencer_index, 0x00, 0x03);
    write_crtc(vga::crtc::vertical_retrace_end, static_cast<uint8_t>(vga::read_indexed(crtc_port, 0x11) & 0x7F));
    static const uint8_t timing[][2] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC},
                                        {0x12, 0xDF}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}};
    for (const auto& t : timing) write_crtc(t[0], t[1]);
    pc::interrupts_on();
    for (uint8_t p = 0; p < 4; ++p) {
        vga::write_map_mask(static_cast<uint8_t>(1 << p));
        uint16_t a = 0;
        do pc::poke8(vga::memory_segment, a, colour256(uint32_t(a) * 4 + p));
        while (++a != 0);
    }
    vga::write_map_mask(0x0F);
    return 0;
}

int screen_dac_ramp(int argc, char**) {
    if (argc != 1) return 1;
    for (uint16_t i = 0; i < 256; ++i) {
        pc::interrupts_off();
        pc::out8(vga::dac_write_index, static_cast<uint8_t>(i));
        pc::out8(vga::dac_data, static_cast<uint8_t>((i * 5) & 63));
        pc::out8(vga::dac_data, static_cast<uint8_t>((i * 3 + 17) & 63));
        pc::out8(vga::dac_data, static_cast<uint8_t>((255 - i) >> 2));
        pc::interrupts_on();
    }
    return 0;
}

int screen_text_pattern(int argc, char**) {
    if (argc != 1) return 1;
    for (uint16_t i = 0; i < 16384; ++i) {
        uint8_t code = static_cast<uint8_t>(i * 37 + (i >> 7));
        uint8_t attribute = static_cast<uint8_t>(i * 101 + (i >> 5) * 7 + 0x30);
        pc::poke16(0xB800, static_cast<uint16_t>(2 * i), static_cast<uint16_t>(attribute << 8 | code));
    }
    return 0;
}

int screen_fonts(int argc, char**) {
    if (argc != 1) return 1;
    load_font(bios_font(6), 0, 16);
    load_font(bios_font(6), 1, 16);   // rows 14 and 15 of block 1 from the 8x16 font
    load_font(bios_font(2), 1, 14);
    pc::Regs r{};
    r.ax = 0x1103;              // character map select: bit 3 set, block 1
    r.bx = 0x04;
    pc::int10(r);
    return 0;
}

int screen_rows50(int argc, char**) {
    if (argc != 1) return 1;
    pc::Regs r{};
    r.ax = 0x1112;
    r.bx = 0;
    pc::int10(r);
    return 0;
}

int screen_font_dump(int argc, char** argv) {
    if (argc != 2) return 1;
    uint16_t handle = pc::dos_create(pc::far_of(argv[1]));
    if (!handle) return 2;
    static const uint8_t kinds[][2] = {{6, 16}, {2, 14}, {3, 8}, {4, 8}};
    for (const auto& k : kinds) {
        bool half = k[0] == 3 || k[0] == 4;   // the 8x8 font's two halves
        uint16_t bytes = static_cast<uint16_t>(k[1] * (half ? 128 : 256));
        if (pc::dos_write(handle, bios_font(k[0]), bytes) != bytes) return 3;
    }
    pc::dos_close(handle);
    return 0;
}

int screen_indexes(int argc, char** argv) {
    unsigned long ticks = 0;
    bool key = argc == 2 && (argv[1][0] | 0x20) == 'k';
    if (!key && !(argc == 3 && (argv[1][0] | 0x20) == 'i' && parse_number(argv[2], ticks))) return 1;
    pc::interrupts_off();
    pc::out8(crtc_port, 0x13);
    pc::out8(vga::sequencer_index, 0x03);
    pc::out8(vga::graphics_index, 0x07);
    vga::attribute_reset_flip_flop();
    pc::out8(vga::attribute_port, 0x31);
    pc::interrupts_on();
    if (key) {
        debug_text("waitkey\n");
        bios_key();
    } else {
        asm volatile("int $0x05" ::: "memory");
        wait_ticks(ticks);
    }
    pc::interrupts_off();
    uint8_t crtc = pc::in8(crtc_port), seq = pc::in8(vga::sequencer_index), gc = pc::in8(vga::graphics_index);
    bool data;
    uint8_t attribute = attribute_index(data);
    pc::interrupts_on();
    pc::console_printf("indexes %02X %02X %02X %02X %s\n", crtc, seq, gc, attribute, data ? "data" : "index");
    return 0;
}

}  // namespace testdrv
