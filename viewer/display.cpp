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

// 32-bit arithmetic that wraps, as the machine's does.
int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }

uint16_t screen_offset(int16_t y) {
    return static_cast<uint16_t>(screen_geometry().start_address + static_cast<uint16_t>(y) * screen_geometry().row_bytes);
}

// The part of each row that is drawn, worked out once per image.
struct RowShape {
    uint16_t nb;      // bytes per plane row; 0 draws nothing
    uint8_t mask;     // keeps the image's pixels in byte nb - 1
    int32_t length;   // stored row length in the file
};

RowShape row_shape(int16_t w) {
    return RowShape{plane_bytes(w), last_byte_mask(w), stored_row_length(bmp_header())};
}

}  // namespace

int16_t drawn_width(const BmpHeader& h, const ScreenGeometry& g) {
    int16_t screen = static_cast<int16_t>(g.chars_per_line * 8);
    // The plane buffers hold one row of 800 pixels: a wider screen (a mode
    // with more than 100 character clocks) is drawn 800 pixels wide.
    if (screen > max_row_pixels) screen = max_row_pixels;
    int16_t w = static_cast<int16_t>(h.biWidth & 0xFFFF);
    return w < screen ? w : screen;
}

int16_t drawn_rows(const BmpHeader& h, const ScreenGeometry& g) {
    int16_t rows = static_cast<int16_t>(g.screen_rows);
    int16_t n = static_cast<int16_t>(h.biHeight & 0xFFFF);
    return n < rows ? n : rows;
}

uint16_t plane_bytes(int16_t w) {
    if (w < 1) return 0;
    if (w > max_row_pixels) w = max_row_pixels;
    return static_cast<uint16_t>((w + 7) / 8);
}

uint8_t last_byte_mask(int16_t w) {
    int r = w % 8;
    if (r <= 0) return 0xFF;
    return static_cast<uint8_t>(0xFF << (8 - r));
}

int32_t stored_row_length(const BmpHeader& h) {
    int32_t bits = wrap(static_cast<uint32_t>(h.biWidth) * h.biBitCount + 31u);
    return wrap(static_cast<uint32_t>(bits / 32) * 4u);
}

int32_t stored_row_position(const BmpHeader& h, int32_t row_length, int16_t y) {
    uint32_t row = static_cast<uint32_t>(h.biHeight) - 1u - static_cast<uint32_t>(static_cast<int32_t>(y));
    return wrap(h.bfOffBits + row * static_cast<uint32_t>(row_length));
}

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
    uint16_t n = h.biBitCount <= 4 ? static_cast<uint16_t>(1u << h.biBitCount) : 16;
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
    RowShape s = row_shape(w);
    if (s.nb == 0) return;
    uint8_t* row = row_buffer();
    uint16_t last = static_cast<uint16_t>(s.nb - 1);
    for (int16_t y = static_cast<int16_t>(h - 1); y >= 0; --y) {
        pc::stream_seek(f, stored_row_position(bmp_header(), s.length, y));
        pc::stream_read(f, row, static_cast<uint16_t>(4 * s.nb));
        row_to_planes(row, s.nb);
        pc::FarPtr screen{screen_offset(y), vga::memory_segment};
        for (int p = 0; p < 4; ++p) {
            vga::write_map_mask(static_cast<uint8_t>(1u << p));
            uint8_t* plane = plane_buffer(p);
            plane[last] &= s.mask;
            pc::far_copy(screen, pc::far_of(plane), s.nb);
        }
    }
}

void draw_rows_1bit(pc::FileStream* f, int16_t w, int16_t h) {
    RowShape s = row_shape(w);
    if (s.nb == 0) return;
    // Planes 1 to 3 keep the zeros of the mode set: every pixel shows
    // colour 0 or 1.
    vga::write_map_mask(0x01);
    uint8_t* row = row_buffer();
    uint16_t last = static_cast<uint16_t>(s.nb - 1);
    for (int16_t y = static_cast<int16_t>(h - 1); y >= 0; --y) {
        pc::stream_seek(f, stored_row_position(bmp_header(), s.length, y));
        pc::stream_read(f, row, s.nb);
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
    pc::stream_seek(f, wrap(bmp_header().bfOffBits));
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
    if (bmp_header().biBitCount == 1) draw_rows_1bit(f, w, h);
    else if (bmp_header().biBitCount == 4) draw_rows_4bit(f, w, h);

    while (key_poll() == 0) {
    }
    pc::stream_close(f);
    return 0;
}

}  // namespace vuex
