/*
 * Maps direct-colour pixels to colour cube indices with thresholds worked out beforehand.
 * build_dither_tables writes the 16 table groups into the buffer segment, and dither_row hands the
 * groups of one matrix row to vuex_dither_row.
 */
#include "viewer/dither.h"

#include "viewer/buffers.h"

namespace vuex {

namespace {

constexpr uint8_t bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Only the low two bits of x and y count, so the pattern repeats every 4 pixels. x = 5, y = 2
// gives group 9, 6912 bytes into the tables.
pc::FarPtr group_of(uint16_t x, uint16_t y) {
    return pc::FarPtr{static_cast<uint16_t>(dither_tables_offset + (4 * (y & 3) + (x & 3)) * dither_group_bytes),
                      buffer_segment()};
}

static_assert(dither_tables_offset + dither_table_bytes <= buffer_block_bytes, "the tables fit the buffer block");

}  // namespace

extern "C" void vuex_dither_row(uint16_t src, uint16_t src_segment, uint16_t tables, uint16_t tables_segment,
                                uint16_t dst, uint16_t dst_segment, uint16_t pixels, uint16_t pixel_bytes);

void build_dither_tables() {
    for (uint16_t y = 0; y < 4; ++y)
        for (uint16_t x = 0; x < 4; ++x) {
            pc::FarPtr t = group_of(x, y);
            // v * 5 / 255 + (2k + 1) / 32 in units of 1 / 8160: each step
            // of v adds 160, each level is 8160.
            uint16_t fraction = static_cast<uint16_t>((2 * bayer[y][x] + 1) * 255);
            uint8_t level = 0;
            for (uint16_t v = 0; v < 256; ++v, fraction = static_cast<uint16_t>(fraction + 160)) {
                // One subtraction is enough, as a step adds only 160. For k = 0 the fraction
                // starts at 255 and reaches 8255 at v = 50, where level becomes 1. Even k = 15
                // ends at level 5, so 36 * level fits a byte.
                if (fraction >= 8160) fraction = static_cast<uint16_t>(fraction - 8160), ++level;
                pc::poke8(t.seg, static_cast<uint16_t>(t.off + v), level);
                pc::poke8(t.seg, static_cast<uint16_t>(t.off + 256 + v), static_cast<uint8_t>(6 * level));
                pc::poke8(t.seg, static_cast<uint16_t>(t.off + 512 + v), static_cast<uint8_t>(36 * level));
            }
        }
}

void dither_row(pc::FarPtr src, uint16_t pixels, uint8_t pixel_bytes, pc::FarPtr dst, uint16_t y) {
    // Column 0's group; those of columns 1 to 3 follow it at 768-byte steps.
    pc::FarPtr t = group_of(0, y);
    vuex_dither_row(src.off, src.seg, t.off, t.seg, dst.off, dst.seg, pixels, pixel_bytes);
}

}  // namespace vuex
