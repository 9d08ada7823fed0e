#include "viewer/linear_screen.h"

#include "platform/hw/vga.h"
#include "viewer/buffers.h"
#include "viewer/dither.h"
#include "viewer/header.h"
#include "viewer/screen.h"

namespace vuex {

namespace {

PC_PROGRAM_BUFFER(uint16_t, current_bank, 1)
constexpr uint16_t no_bank = 0xFFFF;

// Window position `bank` (in banks of window_span bytes), with INT 10h
// 4F05h.  Not through the mode's window function: the LGPL VGA BIOS's
// (Bochs's) pops a word it never pushed and returns elsewhere.
void select_bank(uint16_t bank) {
    const Screen& s = screen();
    pc::Regs r{};
    r.ax = 0x4F05;
    r.bx = s.window;
    r.dx = static_cast<uint16_t>(bank * s.bank_step);
    pc::int10(r);
    *current_bank() = bank;
}

// Frame buffer byte `at`: its bank selected, its offset in the window
// returned and `room` set to the bytes from there to the bank's end.
uint16_t window_offset(uint32_t at, uint32_t& room) {
    const Screen& s = screen();
    uint16_t bank = static_cast<uint16_t>(at / s.window_span);
    uint32_t off = at % s.window_span;
    if (s.vesa && bank != *current_bank()) select_bank(bank);
    room = s.window_span - off;
    return static_cast<uint16_t>(off);
}

extern "C" void vuex_bgr_rows(uint16_t src, uint16_t src_segment, int16_t src_step, uint16_t dst, uint16_t dst_segment,
                              int16_t dst_step, uint16_t pixels, uint16_t rows);

// `bytes` bytes from src to frame buffer byte `at` on, split where a bank ends.
void put_bytes(uint32_t at, pc::FarPtr src, uint16_t bytes) {
    while (bytes > 0) {
        uint32_t room;
        uint16_t off = window_offset(at, room);
        uint16_t n = room < bytes ? static_cast<uint16_t>(room) : bytes;
        pc::far_copy_dwords(pc::FarPtr{off, screen().window_segment}, src, n);
        src.off = static_cast<uint16_t>(src.off + n);
        at += n;
        bytes = static_cast<uint16_t>(bytes - n);
    }
}

// A row that crosses a bank boundary: the pixels on each side converted
// into the window, and a pixel that straddles the boundary (a scan line
// that is not whole pixels) through the row buffer.
void put_bgr_row(uint32_t at, pc::FarPtr src, uint16_t pixels) {
    const Screen& s = screen();
    while (pixels > 0) {
        uint32_t room;
        uint16_t off = window_offset(at, room);
        uint16_t n = room / 4 < pixels ? static_cast<uint16_t>(room / 4) : pixels;
        if (n == 0) {
            pc::FarPtr pixel = screen_row_at(0);
            vuex_bgr_rows(src.off, src.seg, 0, pixel.off, pixel.seg, 0, 1, 1);
            put_bytes(at, pixel, 4);
            n = 1;
        } else {
            vuex_bgr_rows(src.off, src.seg, 0, off, s.window_segment, 0, n, 1);
        }
        src.off = static_cast<uint16_t>(src.off + 3 * n);
        at += 4u * n;
        pixels = static_cast<uint16_t>(pixels - n);
    }
}

void dac_entry(uint8_t red, uint8_t green, uint8_t blue) {
    pc::out8(vga::dac_data, red);
    pc::out8(vga::dac_data, green);
    pc::out8(vga::dac_data, blue);
}

}  // namespace

void begin_linear_screen() { *current_bank() = no_bank; }

void put_row(uint16_t x, uint16_t y, pc::FarPtr src, uint16_t bytes) {
    if (y < screen().height) put_bytes(static_cast<uint32_t>(y) * screen().pitch + x * screen().pixel_bytes, src, bytes);
}

namespace {

// Rows y, y + step, ... of `pixels` pixels from src, src + stride, ...:
// the screen's own pixels copied, or 24-bit ones converted (bgr).  The
// rows that lie wholly in one bank go with one bank selection, copied in
// a loop or converted with one call; a row that crosses a boundary is
// split there.
void put_rows(uint16_t x, uint16_t y, int16_t step, pc::FarPtr src, uint16_t stride, uint16_t rows, uint16_t pixels,
              bool bgr) {
    const Screen& s = screen();
    uint16_t bytes = static_cast<uint16_t>(pixels * (bgr ? 4 : s.pixel_bytes));
    uint16_t column = static_cast<uint16_t>(x * s.pixel_bytes);
    int16_t dst_step = static_cast<int16_t>(step * static_cast<int16_t>(s.pitch));
    while (rows > 0) {
        uint16_t n = 1;
        uint32_t at = static_cast<uint32_t>(y) * s.pitch + column, room;
        uint16_t off = window_offset(at, room);
        if (room < bytes) {
            if (bgr) put_bgr_row(at, src, pixels);
            else put_bytes(at, src, bytes);
        } else {
            // The rows after this one that lie wholly in its bank: upwards
            // as far as the bank's start, downwards to its end.
            n = static_cast<uint16_t>((step < 0 ? off : room - bytes) / s.pitch + 1);
            if (n > rows) n = rows;
            if (bgr) {
                vuex_bgr_rows(src.off, src.seg, static_cast<int16_t>(stride), off, s.window_segment, dst_step, pixels, n);
            } else {
                pc::far_copy_rows(pc::FarPtr{off, s.window_segment}, dst_step, src, stride, bytes, n);
            }
        }
        y = static_cast<uint16_t>(y + step * static_cast<int16_t>(n));
        src.off = static_cast<uint16_t>(src.off + n * stride);
        rows = static_cast<uint16_t>(rows - n);
    }
}

}  // namespace

void put_rows(uint16_t x, uint16_t y, int16_t step, pc::FarPtr src, uint16_t stride, uint16_t rows, uint16_t pixels) {
    put_rows(x, y, step, src, stride, rows, pixels, false);
}

void put_bgr_rows(uint16_t x, uint16_t y, int16_t step, pc::FarPtr src, uint16_t stride, uint16_t rows, uint16_t pixels) {
    put_rows(x, y, step, src, stride, rows, pixels, true);
}

void move_linear_area(uint16_t from_x, uint16_t from_y, uint16_t to_x, uint16_t to_y, uint16_t w, uint16_t h) {
    const Screen& s = screen();
    uint16_t bytes = static_cast<uint16_t>(w * s.pixel_bytes);
    pc::FarPtr row = input_at(0);
    // Upwards from the top row, downwards from the bottom one, so that no
    // row is overwritten before it is copied.
    bool up = to_y <= from_y;
    for (uint16_t i = 0; i < h; ++i) {
        uint16_t k = up ? i : static_cast<uint16_t>(h - 1 - i);
        uint32_t from = static_cast<uint32_t>(from_y + k) * s.pitch + from_x * s.pixel_bytes;
        for (uint16_t done = 0; done < bytes;) {
            uint32_t room;
            uint16_t off = window_offset(from + done, room);
            uint16_t n = room < static_cast<uint32_t>(bytes - done) ? static_cast<uint16_t>(room) : static_cast<uint16_t>(bytes - done);
            pc::far_copy_dwords(pc::FarPtr{static_cast<uint16_t>(row.off + done), row.seg}, pc::FarPtr{off, s.window_segment}, n);
            done = static_cast<uint16_t>(done + n);
        }
        put_bytes(static_cast<uint32_t>(to_y + k) * s.pitch + to_x * s.pixel_bytes, row, bytes);
    }
}

void clear_linear_area(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    const Screen& s = screen();
    uint16_t bytes = static_cast<uint16_t>(w * s.pixel_bytes);
    pc::FarPtr zeros = input_at(0);
    for (uint16_t i = 0; i < bytes; ++i) pc::poke8(zeros.seg, static_cast<uint16_t>(zeros.off + i), 0);
    for (uint16_t i = 0; i < h; ++i) put_bytes(static_cast<uint32_t>(y + i) * s.pitch + x * s.pixel_bytes, zeros, bytes);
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
