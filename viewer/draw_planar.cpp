// 1-, 2- and 4-bit images and RLE4 on the 16-colour planar screens.
#include "platform/hw/vga.h"
#include "viewer/buffers.h"
#include "viewer/display.h"
#include "viewer/header.h"
#include "viewer/layout.h"
#include "viewer/planes.h"
#include "viewer/rle.h"
#include "viewer/stored_rows.h"
#include "viewer/vga_registers.h"
#include "viewer/view.h"

namespace vuex {

namespace {

// The part of each row that is drawn, worked out once per region.
struct RowShape {
    uint16_t nb;    // bytes per plane row; 0 draws nothing
    uint8_t mask;   // keeps the image's pixels in byte nb - 1
    uint16_t left;  // the region's first byte in a screen row
    int16_t top;    // its first screen row
    uint32_t column;   // the picture column at the region's left edge
};
PC_PROGRAM_BUFFER(RowShape, planar_shape, 1)

RowShape row_shape(const Region& r) {
    RowShape s{plane_bytes(r.w), last_byte_mask(r.w), static_cast<uint16_t>(r.x / 8), r.y,
               view().x + static_cast<uint32_t>(r.x)};
    if (r.h < 1) s.nb = 0;
    return s;
}

uint16_t screen_offset(int16_t y) {
    return static_cast<uint16_t>(screen_geometry().start_address + static_cast<uint16_t>(y) * screen_geometry().row_bytes +
                                 planar_shape()->left);
}

// n bytes to video memory at `offset`, in double words; a block that
// would run past the end of the segment goes byte by byte, wrapping to
// its start as the row addresses do.
void to_screen(uint16_t offset, pc::FarPtr src, uint16_t n) {
    pc::FarPtr dst{offset, vga::memory_segment};
    if (static_cast<uint32_t>(offset) + n > 0x10000u) pc::far_copy(dst, src, n);
    else pc::far_copy_dwords(dst, src, n);
}

void mask_byte(pc::FarPtr p, uint8_t mask) { pc::poke8(p.seg, p.off, static_cast<uint8_t>(pc::peek8(p.seg, p.off) & mask)); }

// The first `planes` plane images' row (its last byte masked) to screen row y.
void copy_planes(const RowShape& s, int16_t y, int planes) {
    for (int p = 0; p < planes; ++p) {
        vga::write_map_mask(static_cast<uint8_t>(1u << p));
        mask_byte(plane_at(p, static_cast<uint16_t>(s.nb - 1)), s.mask);
        to_screen(screen_offset(y), plane_at(p, 0), s.nb);
    }
}

// 4 bits: `count` stored rows (row i at input offset in + i * stride,
// shown in screen row y + i * step) converted into the plane images in
// screen order, top row first, and each plane written with one Map Mask
// write; when the screen's rows are as long as the image's, with one
// string move.
void draw_block_4bit(const RowShape& s, uint16_t in, uint16_t stride, int16_t step, int16_t y, uint16_t count) {
    uint16_t nb = s.nb;
    int16_t top = step < 0 ? static_cast<int16_t>(y - (count - 1)) : y;
    // Top row first: a row of odd nb sets the byte after it, which is the
    // first byte of the next row converted.
    if (step < 0) rows_to_planes(static_cast<uint16_t>(in + (count - 1) * stride), static_cast<int16_t>(-stride), 0, nb, count);
    else rows_to_planes(in, static_cast<int16_t>(stride), 0, nb, count);
    bool whole = screen_geometry().row_bytes == nb && s.left == 0;
    for (int p = 0; p < 4; ++p) {
        if (s.mask != 0xFF)
            for (uint16_t last = static_cast<uint16_t>(nb - 1), row = 0; row < count; ++row, last = static_cast<uint16_t>(last + nb))
                mask_byte(plane_at(p, last), s.mask);
        vga::write_map_mask(static_cast<uint8_t>(1u << p));
        if (whole) {
            to_screen(screen_offset(top), plane_at(p, 0), static_cast<uint16_t>(count * nb));
        } else {
            for (uint16_t row = 0; row < count; ++row)
                to_screen(screen_offset(static_cast<int16_t>(top + row)), plane_at(p, static_cast<uint16_t>(row * nb)), nb);
        }
    }
}

void draw_rows_4bit(pc::FileStream* f, const RowShape& s, int16_t h) {
    uint16_t per_block = block_rows(s.nb);
    StoredRows r = stored_rows(s.top, h, static_cast<uint16_t>(4 * s.nb), s.column / 2);
    for (;;) {
        int16_t y = r.next_y;
        uint16_t rows = read_stored_rows(f, r);
        if (rows == 0) break;
        for (uint16_t done = 0; done < rows;) {
            uint16_t count = static_cast<uint16_t>(rows - done < per_block ? rows - done : per_block);
            draw_block_4bit(s, static_cast<uint16_t>(r.first + done * r.stride), r.stride, r.step, y, count);
            done = static_cast<uint16_t>(done + count);
            y = static_cast<int16_t>(y + r.step * static_cast<int16_t>(count));
        }
    }
}

// Planes 2 and 3 keep the zeros of the mode set: every pixel shows colour
// 0 to 3.
void draw_rows_2bit(pc::FileStream* f, const RowShape& s, int16_t h) {
    StoredRows r = stored_rows(s.top, h, static_cast<uint16_t>(2 * s.nb), s.column / 4);
    for (;;) {
        int16_t y = r.next_y;
        uint16_t rows = read_stored_rows(f, r);
        if (rows == 0) break;
        for (uint16_t i = 0; i < rows; ++i, y = static_cast<int16_t>(y + r.step)) {
            row_2bit_to_planes(static_cast<uint16_t>(r.first + i * r.stride), s.nb);
            copy_planes(s, y, 2);
        }
    }
}

// Planes 1 to 3 keep the zeros of the mode set: every pixel shows colour
// 0 or 1.  The stored rows are plane 0's rows as they are: a block's last
// bytes masked, then its rows copied to the screen with the segment
// registers loaded once for all of them, unless one of them would run
// past the end of video memory's segment (then row by row, wrapping).
void draw_rows_1bit(pc::FileStream* f, const RowShape& s, int16_t h) {
    vga::write_map_mask(0x01);
    StoredRows r = stored_rows(s.top, h, s.nb, s.column / 8);
    const ScreenGeometry& g = screen_geometry();
    int16_t screen_step = static_cast<int16_t>(r.step * static_cast<int16_t>(g.row_bytes));
    for (;;) {
        int16_t y = r.next_y;
        uint16_t rows = read_stored_rows(f, r);
        if (rows == 0) break;
        pc::FarPtr in = input_at(r.first);
        if (s.mask != 0xFF)
            for (uint16_t i = 0, last = static_cast<uint16_t>(in.off + s.nb - 1); i < rows; ++i, last = static_cast<uint16_t>(last + r.stride))
                mask_byte(pc::FarPtr{last, in.seg}, s.mask);
        int16_t bottom = r.step < 0 ? y : static_cast<int16_t>(y + (rows - 1));
        if (g.start_address + static_cast<uint32_t>(bottom) * g.row_bytes + s.left + s.nb <= 0x10000u) {
            pc::far_copy_rows(pc::FarPtr{screen_offset(y), vga::memory_segment}, screen_step, in, r.stride, s.nb, rows);
            continue;
        }
        for (uint16_t i = 0; i < rows; ++i, y = static_cast<int16_t>(y + r.step), in.off = static_cast<uint16_t>(in.off + r.stride))
            to_screen(screen_offset(y), in, s.nb);
    }
}

// An RLE4 row: its indices packed two a byte into the input buffer, then
// drawn as one 4-bit row.
void rle4_row(int16_t y, const uint8_t* pixels, int16_t w) {
    const RowShape& s = *planar_shape();
    pc::FarPtr in = input_at(0);
    for (uint16_t j = 0; j < 4 * s.nb; ++j) {
        uint16_t x = static_cast<uint16_t>(2 * j);
        uint8_t left = x < w ? pixels[x] : 0, right = x + 1 < w ? pixels[x + 1] : 0;
        pc::poke8(in.seg, static_cast<uint16_t>(in.off + j), static_cast<uint8_t>(left << 4 | (right & 15)));
    }
    draw_block_4bit(s, 0, 0, 1, static_cast<int16_t>(s.top + y), 1);
}

}  // namespace

void draw_planar(pc::FileStream* f, const Region& region) {
    RowShape s = row_shape(region);
    if (s.nb == 0) return;
    *planar_shape() = s;
    int16_t h = region.h;
    if (image_format().coding == Coding::rle4) {
        decode_rle(f, true, s.column, region.w, view().y + static_cast<uint32_t>(region.y), h, rle4_row);
        return;
    }
    switch (bmp_header().biBitCount) {
    case 1: draw_rows_1bit(f, s, h); break;
    case 2: draw_rows_2bit(f, s, h); break;
    default: draw_rows_4bit(f, s, h); break;
    }
}

}  // namespace vuex
