#include "platform/sim/video_bios.h"

namespace sim {

namespace {

struct ModeTable {
    uint8_t mode;
    uint8_t columns;
    // CRTC 01h, 07h, 09h, 12h, 13h, 18h
    uint8_t h_display_end, overflow, max_scan_line, v_display_end, offset, line_compare;
    uint8_t gc_mode, gc_misc;
};

// 03h: 80x25 text, 400 lines; 12h: 640x480x16; 6Ah: 800x600x16.
constexpr ModeTable modes[] = {
    {0x03, 80, 0x4F, 0x1F, 0x4F, 0x8F, 0x28, 0xFF, 0x10, 0x0E},
    {0x12, 80, 0x4F, 0x3E, 0x40, 0xDF, 0x28, 0xFF, 0x00, 0x05},
    {0x6A, 100, 0x63, 0xF0, 0x60, 0x57, 0x32, 0xFF, 0x00, 0x05},
};

// Default attribute palette of the 16-colour modes, and the EGA colours
// the DAC starts with.
constexpr uint8_t default_palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                         0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

void crtc(uint8_t index, uint8_t value) {
    pc::out8(0x3D4, index);
    pc::out8(0x3D5, value);
}
void seq(uint8_t index, uint8_t value) {
    pc::out8(0x3C4, index);
    pc::out8(0x3C5, value);
}
void gc(uint8_t index, uint8_t value) {
    pc::out8(0x3CE, index);
    pc::out8(0x3CF, value);
}
void attribute(uint8_t index, uint8_t value) {
    pc::in8(0x3DA);   // the flip-flop to "index"
    pc::out8(0x3C0, index);
    pc::out8(0x3C0, value);
    pc::out8(0x3C0, 0x20);   // palette access off: the screen shows again
}
void dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    pc::out8(0x3C8, index);
    pc::out8(0x3C9, red);
    pc::out8(0x3C9, green);
    pc::out8(0x3C9, blue);
}
uint8_t ega_level(uint8_t colour, int high_bit, int low_bit) {
    return static_cast<uint8_t>((((colour >> high_bit) & 1) * 2 + ((colour >> low_bit) & 1)) * 21);
}

}  // namespace

void VideoBios::program_mode(uint8_t mode, bool clear_memory) {
    const ModeTable* t = nullptr;
    for (const ModeTable& m : modes)
        if (m.mode == mode) t = &m;
    if (!t) return;
    Machine& m = machine();
    m.write16(0x40, 0x63, 0x3D4);
    m.at(0x40, 0x49) = mode;
    m.write16(0x40, 0x4A, t->columns);

    crtc(0x11, 0x00);   // registers 0 to 7 writable
    crtc(0x01, t->h_display_end);
    crtc(0x07, t->overflow);
    crtc(0x09, t->max_scan_line);
    crtc(0x0C, 0);
    crtc(0x0D, 0);
    crtc(0x12, t->v_display_end);
    crtc(0x13, t->offset);
    crtc(0x18, t->line_compare);

    seq(0x02, 0x0F);
    for (uint8_t i = 0; i <= 4; ++i) gc(i, 0);
    gc(0x05, 0x00);
    gc(0x07, 0x0F);
    gc(0x08, 0xFF);
    if (clear_memory) {
        for (uint32_t off = 0; off < 0x10000; ++off) pc::poke8(0xA000, static_cast<uint16_t>(off), 0);
    }
    gc(0x05, t->gc_mode);
    gc(0x06, t->gc_misc);

    for (uint8_t i = 0; i < 16; ++i) attribute(i, default_palette[i]);
    attribute(0x11, 0);
    for (uint8_t c = 0; c < 64; ++c) dac(c, ega_level(c, 2, 5), ega_level(c, 1, 4), ega_level(c, 0, 3));
}

bool VideoBios::interrupt(uint8_t number, pc::Regs& r) {
    if (number != 0x10) return false;
    Machine& m = machine();
    switch (pc::hi(r.ax)) {
    case 0x00: {
        uint8_t al = pc::lo(r.ax);
        modes_set.push_back(al);
        uint8_t wanted = al & 0x7F;
        if (wanted == 0x6A && refuse_mode_6a) return true;
        mode = al;
        program_mode(wanted, !(al & 0x80));
        return true;
    }
    case 0x0F:
        r.ax = static_cast<uint16_t>((m.read8(0x40, 0x4A) << 8) | mode);
        r.bx &= 0x00FF;
        return true;
    case 0x10:
        if (r.ax == 0x1002) {
            palette_calls.push_back({r.ax, r.bx, m.interrupts_enabled});
            for (uint8_t i = 0; i < 16; ++i) attribute(i, m.read8(r.es, static_cast<uint16_t>(r.dx + i)));
            attribute(0x11, m.read8(r.es, static_cast<uint16_t>(r.dx + 16)));
            return true;
        }
        if (r.ax == 0x1010) {
            palette_calls.push_back({r.ax, r.bx, m.interrupts_enabled});
            dac(pc::lo(r.bx), pc::hi(r.dx), pc::hi(r.cx), pc::lo(r.cx));
            return true;
        }
        return false;
    default:
        return false;
    }
}

}  // namespace sim
