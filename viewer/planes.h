// Packed pixels to the VGA's bit planes.  A screen row of at most 800
// pixels is held as four plane buffers of 100 bytes, bit 7 of byte 0 being
// the leftmost pixel.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vuex {

constexpr uint16_t plane_buffer_size = 100;
constexpr uint16_t row_buffer_size = 1024;
// Bytes of one of the four look-up tables of vuex_plane_spread (256
// entries of 32 bits), one for each packed byte of a group of 8 pixels.
constexpr uint16_t spread_table_size = 256 * sizeof(uint32_t);

// One stored row of the file, or the part of it that is drawn.
PC_PROGRAM_BUFFER(uint8_t, row_buffer, row_buffer_size)
// Plane p is bytes 100p to 100p + 99.
PC_PROGRAM_BUFFER(uint8_t, plane_buffers, 4 * plane_buffer_size)

inline uint8_t* plane_buffer(int p) { return plane_buffers() + p * plane_buffer_size; }

// 4 bits a pixel, two a byte with the high nibble on the left: converts
// the first 4 * nb bytes of `row` into bytes 0 to nb - 1 of the four plane
// buffers (nb at most 100); bit p of pixel k lands in bit 7 - k % 8 of
// byte k / 8 of plane p.  The conversion (row_planes.S) works on pairs of
// groups: for an odd nb it also reads bytes 4 * nb to 4 * nb + 3 of `row`
// (the row buffer is long enough) and sets plane byte nb, which is not drawn.
void row_to_planes(const uint8_t* row, uint16_t nb);

// 2 bits a pixel, four a byte with the leftmost in bits 7-6: the first
// 2 * nb bytes of `row` into bytes 0 to nb - 1 of plane buffers 0 (the low
// bit of each pixel) and 1 (the high bit).
void row_2bit_to_planes(const uint8_t* row, uint16_t nb);

}  // namespace vuex
