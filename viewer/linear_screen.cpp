#include "viewer/linear_screen.h"

#include "platform/hw/vga.h"
#include "viewer/dither.h"
#include "viewer/header.h"
#include "viewer/screen.h"

namespace vuex {

namespace {

PC_PROGRAM_BUFFER(uint16_t, current_bank, 1)
constexpr uint16_t no_bank = 0xFFFF;

// Window position `bank` (in banks of window_span bytes): the mode's
// window function when it has one, else INT 10h 4F05h.
void select_bank(uint16_t bank) {
    const Screen& s = screen();
    pc::Regs r{};
    r.bx = s.window;
    r.dx = static_cast<uint16_t>(bank * s.bank_step);
    if (s.window_function.seg != 0 || s.window_function.off != 0) {
        pc::call_far(s.window_function, r);
    } else {
        r.ax = 0x4F05;
        pc::int10(r);
    }
    *current_bank() = bank;
}

void dac_entry(uint8_t red, uint8_t green, uint8_t blue) {
    pc::out8(vga::dac_data, red);
    pc::out8(vga::dac_data, green);
    pc::out8(vga::dac_data, blue);
}

}  // namespace

void begin_linear_screen() { *current_bank() = no_bank; }

void put_row(uint16_t y, pc::FarPtr src, uint16_t bytes) {
    const Screen& s = screen();
    if (y >= s.height) return;
    uint32_t at = static_cast<uint32_t>(y) * s.pitch;
    while (bytes > 0) {
        uint16_t bank = static_cast<uint16_t>(at / s.window_span);
        uint32_t off = at % s.window_span;
        if (s.vesa && bank != *current_bank()) select_bank(bank);
        uint32_t room = s.window_span - off;
        uint16_t n = room < bytes ? static_cast<uint16_t>(room) : bytes;
        pc::far_copy_dwords(pc::FarPtr{static_cast<uint16_t>(off), s.window_segment}, src, n);
        src.off = static_cast<uint16_t>(src.off + n);
        at += n;
        bytes = static_cast<uint16_t>(bytes - n);
    }
}

void load_table_dac() {
    const uint8_t* t = colour_table();
    pc::out8(vga::dac_write_index, 0);
    for (uint16_t i = 0; i < max_colours; ++i, t += 4)
        dac_entry(static_cast<uint8_t>(t[2] >> 2), static_cast<uint8_t>(t[1] >> 2), static_cast<uint8_t>(t[0] >> 2));
}

void load_cube_dac() {
    pc::out8(vga::dac_write_index, 0);
    for (uint16_t i = 0; i < max_colours; ++i) {
        if (i >= cube_colours) {
            dac_entry(0, 0, 0);
            continue;
        }
        dac_entry(cube_dac_level(static_cast<uint8_t>(i / 36)), cube_dac_level(static_cast<uint8_t>(i / 6 % 6)),
                  cube_dac_level(static_cast<uint8_t>(i % 6)));
    }
}

}  // namespace vuex
