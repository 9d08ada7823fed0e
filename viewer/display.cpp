#include "viewer/display.h"

#include "platform/console.h"
#include "platform/hw/vga.h"
#include "platform/pc.h"
#include "viewer/header.h"
#include "viewer/keys.h"
#include "viewer/planes.h"

namespace vuex {

namespace {

// Attribute palette registers 0-15 lead to DAC registers 1-16, the border
// (overscan) to DAC register 0.
constexpr uint8_t palette_registers[17] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                           0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x00};
PC_PROGRAM_BUFFER(uint8_t, palette_register_block, 17)

uint16_t screen_offset(int16_t y) {
    return static_cast<uint16_t>(screen_geometry().start_address + static_cast<uint16_t>(y) * screen_geometry().row_bytes);
}

// The part of each row that is drawn, worked out once per image, and the
// order of the screen rows: the file is read in increasing order.
struct RowShape {
    uint16_t nb;      // bytes per plane row; 0 draws nothing
    uint8_t mask;     // keeps the image's pixels in byte nb - 1
    int32_t length;   // stored row length in the file
    int16_t first, step, end;   // screen rows first, first + step, ... up to end
};

RowShape row_shape(int16_t w, int16_t h) {
    RowShape s{plane_bytes(w), last_byte_mask(w), stored_row_length(bmp_header()), 0, 1, h};
    if (!is_top_down(bmp_header())) s.first = static_cast<int16_t>(h - 1), s.step = -1, s.end = -1;
    if (h < 1) s.nb = 0;
    return s;
}

// Reads the stored row of screen row y into the row buffer.
uint8_t* read_row(pc::FileStream* f, const RowShape& s, int16_t y, uint16_t bytes) {
    uint8_t* row = row_buffer();
    pc::stream_seek(f, stored_row_position(bmp_header(), s.length, y));
    pc::stream_read(f, row, bytes);
    return row;
}

// The first `planes` plane buffers, their last byte masked, to screen row y.
void copy_planes(const RowShape& s, int16_t y, int planes) {
    pc::FarPtr screen{screen_offset(y), vga::memory_segment};
    for (int p = 0; p < planes; ++p) {
        vga::write_map_mask(static_cast<uint8_t>(1u << p));
        uint8_t* plane = plane_buffer(p);
        plane[s.nb - 1] &= s.mask;
        pc::far_copy(screen, pc::far_of(plane), s.nb);
    }
}

}  // namespace

void set_image_palette(const BmpHeader& h) {
    pc::Regs r{};
    uint8_t* block = palette_register_block();
    for (int i = 0; i < 17; ++i) block[i] = palette_registers[i];
    pc::FarPtr p = pc::far_of(block);
    r.ax = 0x1002;
    r.es = p.seg;
    r.dx = p.off;
    pc::int10(r);

    // The record holds 16 entries, enough for every accepted bit count.
    uint16_t n = static_cast<uint16_t>(1u << h.biBitCount);
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t* e = h.colour_table[i];   // blue, green, red, reserved
        r = pc::Regs{};
        r.ax = 0x1010;
        r.bx = static_cast<uint16_t>(i + 1);
        r.dx = static_cast<uint16_t>((e[2] >> 2) << 8);
        r.cx = static_cast<uint16_t>((e[1] >> 2) << 8 | (e[0] >> 2));
        pc::int10(r);
    }
    r = pc::Regs{};
    r.ax = 0x1010;
    pc::int10(r);
}

void draw_rows_4bit(pc::FileStream* f, int16_t w, int16_t h) {
    RowShape s = row_shape(w, h);
    if (s.nb == 0) return;
    for (int16_t y = s.first; y != s.end; y = static_cast<int16_t>(y + s.step)) {
        row_to_planes(read_row(f, s, y, static_cast<uint16_t>(4 * s.nb)), s.nb);
        copy_planes(s, y, 4);
    }
}

// Planes 2 and 3 keep the zeros of the mode set: every pixel shows colour
// 0 to 3.
void draw_rows_2bit(pc::FileStream* f, int16_t w, int16_t h) {
    RowShape s = row_shape(w, h);
    if (s.nb == 0) return;
    for (int16_t y = s.first; y != s.end; y = static_cast<int16_t>(y + s.step)) {
        row_2bit_to_planes(read_row(f, s, y, static_cast<uint16_t>(2 * s.nb)), s.nb);
        copy_planes(s, y, 2);
    }
}

void draw_rows_1bit(pc::FileStream* f, int16_t w, int16_t h) {
    RowShape s = row_shape(w, h);
    if (s.nb == 0) return;
    // Planes 1 to 3 keep the zeros of the mode set: every pixel shows
    // colour 0 or 1.
    vga::write_map_mask(0x01);
    uint16_t last = static_cast<uint16_t>(s.nb - 1);
    for (int16_t y = s.first; y != s.end; y = static_cast<int16_t>(y + s.step)) {
        uint8_t* row = read_row(f, s, y, s.nb);
        row[last] &= s.mask;
        pc::far_copy(pc::FarPtr{screen_offset(y), vga::memory_segment}, pc::far_of(row), s.nb);
    }
}

uint16_t show_image(const char* file_name) {
    pc::FileStream* f = pc::stream_open(file_name);
    if (!f) {
        pc::console_printf(open_error_format, file_name);
        return 1;
    }
    pc::stream_seek(f, static_cast<int32_t>(bmp_header().bfOffBits));
    read_screen_geometry();   // interrupts off from here ...
    set_image_palette(bmp_header());
    // Write mode 0, no set/reset, all 8 bits, no rotation: the processor's
    // bytes replace the planes' contents.
    vga::write_indexed(vga::graphics_index, vga::gc::mode, 0x00);
    vga::write_indexed(vga::graphics_index, vga::gc::enable_set_reset, 0x00);
    vga::write_indexed(vga::graphics_index, vga::gc::bit_mask, 0xFF);
    vga::write_indexed(vga::graphics_index, vga::gc::data_rotate, 0x00);
    pc::interrupts_on();      // ... to here

    int16_t w = drawn_width(bmp_header(), screen_geometry());
    int16_t h = drawn_rows(bmp_header(), screen_geometry());
    switch (bmp_header().biBitCount) {
    case 1: draw_rows_1bit(f, w, h); break;
    case 2: draw_rows_2bit(f, w, h); break;
    default: draw_rows_4bit(f, w, h); break;
    }

    while (key_poll() == 0) {
    }
    pc::stream_close(f);
    return 0;
}

}  // namespace vuex
