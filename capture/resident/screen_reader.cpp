// The screen reader on the simulated PC; the real-mode build has the
// same steps by hand in screen_reader.S.
#include "capture/resident/screen_reader.h"

#if !defined(VSNAP_DOS)

#include "capture/data_block.h"
#include "capture/resident/file_calls.h"
#include "capture/resident/header_template.h"
#include "common/bmp_header.h"

namespace vsnap {

namespace {

constexpr uint16_t gc_index = 0x3CE;
constexpr uint16_t gc_data = 0x3CF;
constexpr uint8_t gc_read_map = 0x04;
constexpr uint8_t gc_mode = 0x05;
constexpr uint16_t video_segment = 0xA000;

uint8_t read_register(uint16_t index_port, uint8_t index) {
    pc::out8(index_port, index);
    return pc::in8(static_cast<uint16_t>(index_port + 1));
}

}  // namespace

void read_palette(pc::FarPtr dst) {
    for (uint8_t i = 0; i < 16; ++i) {
        pc::interrupts_off();
        pc::in8(0x3DA);             // flip-flop to the index state
        pc::out8(0x3C0, i);         // palette register i (display blanked)
        uint8_t v = pc::in8(0x3C1);
        pc::in8(0x3DA);
        pc::out8(0x3C0, 0x20);      // display on again
        pc::out8(0x3C7, v);
        uint8_t red = pc::in8(0x3C9);
        uint8_t green = pc::in8(0x3C9);
        uint8_t blue = pc::in8(0x3C9);
        pc::poke32(dst.seg, static_cast<uint16_t>(dst.off + 4 * i),
                   uint32_t(uint8_t(blue << 2)) | uint32_t(uint8_t(green << 2)) << 8 | uint32_t(uint8_t(red << 2)) << 16);
        pc::interrupts_on();
    }
}

void build_pixel_table(uint16_t table_seg) {
    for (uint16_t b = 0; b < 256; ++b) pc::poke32(table_seg, static_cast<uint16_t>(b * 4), pixel_bits(static_cast<uint8_t>(b)));
}

}  // namespace vsnap

using namespace vsnap;

extern "C" void read_screen_row(uint16_t offset, pc::FarPtr dst, uint16_t columns, uint16_t table_seg) {
    for (uint16_t c = 0; c < columns; ++c) {
        uint32_t pixels = 0;
        for (int plane = 3; plane >= 0; --plane) {
            pc::out16(gc_index, static_cast<uint16_t>(plane << 8 | gc_read_map));
            uint8_t b = pc::peek8(video_segment, static_cast<uint16_t>(offset + c));
            pixels = pixels << 1 | pc::peek32(table_seg, static_cast<uint16_t>(b * 4));
        }
        pc::poke32(dst.seg, static_cast<uint16_t>(dst.off + 4 * c), pixels);
    }
}

extern "C" uint16_t write_screen_image(uint16_t handle) {
    pc::FarPtr buffer{pc::image_read16(block::line_buffer), pc::image_read16(block::line_buffer + 2)};
    uint16_t buffer_size = pc::image_read16(block::line_buffer_size);
    pc::copy_from_code(buffer, &::capture_header_template, bmp_header_size);

    // Geometry, read in one stretch with interrupts disabled.
    uint16_t crtc = pc::peek16(0x40, 0x63);
    pc::interrupts_off();
    uint8_t overflow = read_register(crtc, 0x07);
    uint16_t chars_per_line = static_cast<uint16_t>(read_register(crtc, 0x01) + 1);
    uint16_t row_bytes = static_cast<uint16_t>(read_register(crtc, 0x13) * 2);
    uint16_t screen_rows = static_cast<uint16_t>(
        (read_register(crtc, 0x12) | (overflow & 0x02) << 7 | (overflow & 0x40) << 3) + 1);
    uint16_t start_address = static_cast<uint16_t>(read_register(crtc, 0x0C) << 8);
    start_address = static_cast<uint16_t>(start_address | read_register(crtc, 0x0D));
    uint16_t split_row = static_cast<uint16_t>(read_register(crtc, 0x18) | (overflow & 0x10) << 4);
    split_row = static_cast<uint16_t>((split_row | (read_register(crtc, 0x09) & 0x40) << 3) + 1);
    pc::interrupts_on();

    // A row takes chars_per_line x 4 bytes; a quarter of the buffer at
    // most, so that the pixel-bit table fits behind it.
    if (static_cast<uint16_t>(chars_per_line * 16) > buffer_size) return 1;

    pc::interrupts_off();
    uint8_t saved_mode = read_register(gc_index, gc_mode);
    uint8_t saved_read_map = read_register(gc_index, gc_read_map);
    pc::interrupts_on();

    uint32_t width = uint32_t(chars_per_line) * 8;
    uint32_t image_size = (width >> 1) * screen_rows;
    pc::poke32(buffer.seg, static_cast<uint16_t>(buffer.off + offsetof(BmpHeader, biWidth)), width);
    pc::poke32(buffer.seg, static_cast<uint16_t>(buffer.off + offsetof(BmpHeader, biHeight)), screen_rows);
    pc::poke32(buffer.seg, static_cast<uint16_t>(buffer.off + offsetof(BmpHeader, biSizeImage)), image_size);
    pc::poke32(buffer.seg, static_cast<uint16_t>(buffer.off + offsetof(BmpHeader, bfSize)), image_size + bmp_header_size);
    read_palette(pc::FarPtr{static_cast<uint16_t>(buffer.off + bmp_colour_table_offset), buffer.seg});
    write_file(handle, buffer, bmp_header_size);

    pc::out16(gc_index, gc_mode);      // write mode 0, read mode 0, no odd/even

    // The table goes into the first whole paragraphs after the widest row
    // (a quarter of the buffer): with the buffer at least 1600 bytes it fits,
    // and it stays clear of the buffer's end, where the private stack of
    // the expanded-memory placement grows down.
    uint16_t table_seg = static_cast<uint16_t>(buffer.seg + ((buffer.off + (buffer_size >> 2) + 15u) >> 4));
    build_pixel_table(table_seg);

    uint16_t row_length = static_cast<uint16_t>(chars_per_line * 4);
    uint16_t y = screen_rows;
    do {
        --y;
        uint16_t offset = y < split_row ? static_cast<uint16_t>(start_address + y * row_bytes)
                                        : static_cast<uint16_t>((y - split_row) * row_bytes);
        read_screen_row(offset, buffer, chars_per_line, table_seg);
        write_file(handle, buffer, row_length);
    } while (y);

    pc::out16(gc_index, static_cast<uint16_t>(saved_mode << 8 | gc_mode));
    pc::out16(gc_index, static_cast<uint16_t>(saved_read_map << 8 | gc_read_map));
    return 0;
}

#endif
