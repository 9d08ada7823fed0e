// VUEX's large buffers, in a DOS memory block of their own that the
// program allocates at its start (its own segment has no room for them):
// the stored rows as read from the file, the four plane images of the
// 16-colour drawing and a converted screen row of the linear screens; on
// a dithered screen the dither's tables lie over the last two, which only
// the 16-colour screens and the 24- to 32-bit conversion use.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vuex {

// Stored rows read with one DOS read: 70 rows of 640 4-bit pixels.
constexpr uint16_t input_buffer_size = 22400;
// Each plane's image of a block of rows (16-colour screens).
constexpr uint16_t plane_image_size = 2000;
// The widest row drawn on a linear screen, and its bytes in the widest
// pixel format (4 bytes).
constexpr uint16_t max_linear_pixels = 1600;
constexpr uint16_t screen_row_size = max_linear_pixels * 4;

// Offsets in the block.  The 4 bytes after the input are read (not used)
// by the 4-bit conversion of a row of an odd byte count.
constexpr uint16_t input_offset = 0;
constexpr uint16_t planes_offset = input_buffer_size + 4;
constexpr uint16_t screen_row_offset = planes_offset + 4 * plane_image_size;
constexpr uint16_t buffer_block_bytes = screen_row_offset + screen_row_size;
// The dither's level tables (viewer/dither.h).
constexpr uint16_t dither_tables_offset = planes_offset;

// Rows in the program's own segment, for the code that reaches them with
// near pointers: the per-pixel conversion's stored and converted row
// (viewer/draw_linear.cpp), or, never at the same time, the run-length
// decoder's input and row (viewer/rle.cpp).
constexpr uint16_t row_scratch_size = 2 * screen_row_size + 4;
PC_PROGRAM_BUFFER(uint8_t, row_scratch, row_scratch_size)

// Allocates the block (DOS 48h); false when DOS cannot give it.
bool allocate_buffers();
uint16_t buffer_segment();

inline pc::FarPtr input_at(uint16_t offset) { return pc::FarPtr{static_cast<uint16_t>(input_offset + offset), buffer_segment()}; }
inline pc::FarPtr plane_at(int p, uint16_t offset) {
    return pc::FarPtr{static_cast<uint16_t>(planes_offset + p * plane_image_size + offset), buffer_segment()};
}
inline pc::FarPtr screen_row_at(uint16_t offset) {
    return pc::FarPtr{static_cast<uint16_t>(screen_row_offset + offset), buffer_segment()};
}

}  // namespace vuex
