// The drawing values of an accepted image: how much of it the screen
// shows and where each of its stored rows lies in the file.  Plain
// arithmetic on the header record, compiled into VUEX and, natively, into
// the fuzz target.
#pragma once
#include <stdint.h>

#include "common/bmp_header.h"
#include "viewer/vga_registers.h"

namespace vuex {

constexpr int16_t max_row_pixels = 800;

// The image's rows: the height without its sign.  A negative height marks
// a top-down file, whose first stored row is the top one.
uint32_t image_rows(const BmpHeader& h);
inline bool is_top_down(const BmpHeader& h) { return h.biHeight < 0; }

// What a 16-colour screen shows of a picture: its width, cut to the 800
// pixels the plane buffers hold (a mode with more than 100 character
// clocks is drawn 800 pixels wide), and its rows.
uint16_t planar_view_width(const ScreenGeometry& g);
uint16_t planar_view_rows(const ScreenGeometry& g);
// Bytes per plane row for w pixels (w above 800 is taken as 800), and the
// mask that keeps the image's pixels in the last of them.
uint16_t plane_bytes(int16_t w);
uint8_t last_byte_mask(int16_t w);
// Length of one stored row: the bits of the full width, padded to 4 bytes.
int32_t stored_row_length(const BmpHeader& h);
// File position of picture row y (counted from the top); -1 when it lies
// beyond 2^31 - 1, where no file reaches.
int32_t stored_row_position(const BmpHeader& h, int32_t row_length, int32_t y);
// Colour-table entries the file holds before its image data, at most the
// 2^bits the bit count uses (256).  The table starts right after the info
// header, at 14 + biSize; an OS/2 core header's entries are 3 bytes.
uint16_t colour_entries_in_file(const BmpHeader& h);
constexpr uint32_t file_header_size = 14;

}  // namespace vuex
