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
    int16_t first, step;   // screen rows first, first + step, ... (h of them)
};

RowShape row_shape(int16_t w, int16_t h) {
    RowShape s{plane_bytes(w), last_byte_mask(w), stored_row_length(bmp_header()), 0, 1};
    if (!is_top_down(bmp_header())) s.first = static_cast<int16_t>(h - 1), s.step = -1;
    if (h < 1) s.nb = 0;
    return s;
}

// Reads the stored rows of screen rows y, y + s.step, ... in file order:
// as many whole rows as the input buffer holds (at most `left`), or, for
// a stored row longer than the buffer, the `need` bytes drawn of row y
// alone.  Row i of the block is at input_buffer() + i * stride.  Returns
// the number of rows read.
uint16_t read_block(pc::FileStream* f, const RowShape& s, int16_t y, uint16_t left, uint16_t need, uint16_t& stride) {
    pc::stream_seek(f, stored_row_position(bmp_header(), s.length, y));
    if (s.length > static_cast<int32_t>(input_buffer_size)) {
        pc::stream_read(f, input_buffer(), need);
        stride = need;
        return 1;
    }
    stride = static_cast<uint16_t>(s.length);
    uint16_t rows = static_cast<uint16_t>(input_buffer_size / stride);
    if (rows > left) rows = left;
    pc::stream_read(f, input_buffer(), static_cast<uint16_t>(rows * stride));
    return rows;
}

// n bytes to video memory at `offset`, in double words; a block that
// would run past the end of the segment goes byte by byte, wrapping to
// its start as the row addresses do.
void to_screen(uint16_t offset, const uint8_t* src, uint16_t n) {
    pc::FarPtr dst{offset, vga::memory_segment};
    if (static_cast<uint32_t>(offset) + n > 0x10000u) pc::far_copy(dst, pc::far_of(src), n);
    else pc::far_copy_dwords(dst, pc::far_of(src), n);
}

// The first `planes` plane buffers, their last byte masked, to screen row y.
void copy_planes(const RowShape& s, int16_t y, int planes) {
    for (int p = 0; p < planes; ++p) {
        vga::write_map_mask(static_cast<uint8_t>(1u << p));
        uint8_t* plane = plane_buffer(p);
        plane[s.nb - 1] &= s.mask;
        to_screen(screen_offset(y), plane, s.nb);
    }
}

// 4 bits: `count` stored rows (row i at in + i * stride, shown in screen
// row y + i * s.step) converted into the plane images in screen order, top
// row first, and each plane written with one Map Mask write; when the
// screen's rows are as long as the image's, with one string move.
void draw_block_4bit(const RowShape& s, const uint8_t* in, uint16_t stride, int16_t y, uint16_t count) {
    uint16_t nb = s.nb;
    int16_t top = s.step < 0 ? static_cast<int16_t>(y - (count - 1)) : y;
    // Top row first: a row of odd nb sets the byte after it, which is the
    // first byte of the next row converted.
    if (s.step < 0) rows_to_planes(in + (count - 1) * stride, static_cast<int16_t>(-stride), 0, nb, count);
    else rows_to_planes(in, static_cast<int16_t>(stride), 0, nb, count);
    bool whole = screen_geometry().row_bytes == nb;
    for (int p = 0; p < 4; ++p) {
        uint8_t* plane = plane_buffer(p);
        if (s.mask != 0xFF)
            for (uint16_t last = static_cast<uint16_t>(nb - 1), row = 0; row < count; ++row, last = static_cast<uint16_t>(last + nb))
                plane[last] &= s.mask;
        vga::write_map_mask(static_cast<uint8_t>(1u << p));
        if (whole) {
            to_screen(screen_offset(top), plane, static_cast<uint16_t>(count * nb));
        } else {
            for (uint16_t row = 0; row < count; ++row)
                to_screen(screen_offset(static_cast<int16_t>(top + row)), plane + row * nb, nb);
        }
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

// The drawn rows in file order, a block of stored rows a read.
void draw_rows_4bit(pc::FileStream* f, int16_t w, int16_t h) {
    RowShape s = row_shape(w, h);
    if (s.nb == 0) return;
    uint16_t per_block = block_rows(s.nb);
    for (int16_t y = s.first, left = h; left > 0;) {
        uint16_t stride;
        uint16_t rows = read_block(f, s, y, static_cast<uint16_t>(left), static_cast<uint16_t>(4 * s.nb), stride);
        for (uint16_t done = 0; done < rows;) {
            uint16_t count = static_cast<uint16_t>(rows - done < per_block ? rows - done : per_block);
            draw_block_4bit(s, input_buffer() + done * stride, stride, y, count);
            done = static_cast<uint16_t>(done + count);
            y = static_cast<int16_t>(y + s.step * static_cast<int16_t>(count));
        }
        left = static_cast<int16_t>(left - rows);
    }
}

// Planes 2 and 3 keep the zeros of the mode set: every pixel shows colour
// 0 to 3.
void draw_rows_2bit(pc::FileStream* f, int16_t w, int16_t h) {
    RowShape s = row_shape(w, h);
    if (s.nb == 0) return;
    for (int16_t y = s.first, left = h; left > 0;) {
        uint16_t stride;
        uint16_t rows = read_block(f, s, y, static_cast<uint16_t>(left), static_cast<uint16_t>(2 * s.nb), stride);
        for (uint16_t i = 0; i < rows; ++i, y = static_cast<int16_t>(y + s.step)) {
            row_2bit_to_planes(input_buffer() + i * stride, s.nb);
            copy_planes(s, y, 2);
        }
        left = static_cast<int16_t>(left - rows);
    }
}

void draw_rows_1bit(pc::FileStream* f, int16_t w, int16_t h) {
    RowShape s = row_shape(w, h);
    if (s.nb == 0) return;
    // Planes 1 to 3 keep the zeros of the mode set: every pixel shows
    // colour 0 or 1.
    vga::write_map_mask(0x01);
    uint16_t last = static_cast<uint16_t>(s.nb - 1);
    for (int16_t y = s.first, left = h; left > 0;) {
        uint16_t stride;
        uint16_t rows = read_block(f, s, y, static_cast<uint16_t>(left), s.nb, stride);
        uint8_t* row = input_buffer();
        for (uint16_t i = 0; i < rows; ++i, row += stride, y = static_cast<int16_t>(y + s.step)) {
            row[last] &= s.mask;
            to_screen(screen_offset(y), row, s.nb);
        }
        left = static_cast<int16_t>(left - rows);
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
