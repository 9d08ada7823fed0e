// The fixed colour cube that a direct-colour image is shown with when the
// adapter has no direct-colour mode: 6 levels of red, green and blue,
// colour index 36 r + 6 g + b (0-215), each level l shown as DAC value
// 63 l / 5.  Each pixel's components are dithered to the levels by a 4x4
// ordered (Bayer) threshold matrix, so that areas of a colour between two
// levels mix the two: level floor(v * 5 / 255 + (2k + 1) / 32) for matrix
// entry k.
//
// The levels come from tables in the buffer block (viewer/buffers.h),
// built once for each dithered picture: for each matrix row and column,
// three tables of 256 bytes, the blue one giving the level of each 8-bit
// value, the green one 6 times it and the red one 36 times it, so that a
// pixel's index is three look-ups added.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vuex {

constexpr uint16_t cube_colours = 216;

inline uint8_t cube_dac_level(uint8_t level) { return static_cast<uint8_t>(level * 63 / 5); }

// The 16 groups of three tables, matrix row by row: the group of row r
// and column c at dither_tables_offset + (4 r + c) * dither_group_bytes.
constexpr uint16_t dither_group_bytes = 3 * 256;
constexpr uint16_t dither_table_bytes = 16 * dither_group_bytes;

// Fills the tables; before the first dither_row of a picture.
void build_dither_tables();

// `pixels` pixels of `pixel_bytes` bytes (3, or 4 with the top one
// ignored), blue, green and red first, from src to their cube indices at
// dst, for screen row y (viewer/dither_row.S).
void dither_row(pc::FarPtr src, uint16_t pixels, uint8_t pixel_bytes, pc::FarPtr dst, uint16_t y);

}  // namespace vuex
