// Packed pixels to the VGA's bit planes.  Stored rows are read into the
// input buffer (viewer/buffers.h), many at a time, and converted into four
// plane images: for
// a block of rows, plane p holds the rows' bytes for that plane one row
// after the other (bit 7 of a row's byte 0 is its leftmost pixel), so that
// each plane of the block can go to video memory with one Map Mask write.
#pragma once
#include <stdint.h>

#include "platform/pc.h"
#include "viewer/buffers.h"

namespace vuex {

// A screen row of at most 800 pixels: 100 bytes a plane.
constexpr uint16_t max_plane_row_bytes = 100;
// Bytes of one of the four look-up tables of vuex_plane_spread (256
// entries of 32 bits), one for each packed byte of a group of 8 pixels.
constexpr uint16_t spread_table_size = 256 * sizeof(uint32_t);

// Rows of nb bytes a plane that one block of plane images holds (the
// conversion may set the byte after the last row).
inline uint16_t block_rows(uint16_t nb) { return static_cast<uint16_t>((plane_image_size - 1) / nb); }

// 4 bits a pixel, two a byte with the high nibble on the left: converts
// `rows` rows, row r being the first 4 * nb bytes at input offset
// first + r * step, into bytes at + r * nb to at + r * nb + nb - 1 of the
// four plane images
// (nb at most 100); bit p of pixel k lands in bit 7 - k % 8 of byte k / 8
// of plane p's row.  The conversion (row_planes.S) works on pairs of
// groups: for an odd nb it also reads bytes 4 * nb to 4 * nb + 3 of each
// row and sets the byte after each plane's row, which the next row
// overwrites or nothing draws.
void rows_to_planes(uint16_t first, int16_t step, uint16_t at, uint16_t nb, uint16_t rows);

// 2 bits a pixel, four a byte with the leftmost in bits 7-6: the first
// 2 * nb bytes at input offset `row` into bytes 0 to nb - 1 of plane
// images 0 (the low bit of each pixel) and 1 (the high bit).
void row_2bit_to_planes(uint16_t row, uint16_t nb);

}  // namespace vuex
