// Drawing an accepted 2- or 16-colour BMP into the 16-colour planar modes:
// the image sits in the top-left corner, clipped on the right and at the
// bottom, and stays until a key is pressed.
#pragma once
#include <stdint.h>

#include "common/bmp_header.h"
#include "platform/file_stream.h"
#include "viewer/vga_registers.h"

namespace vuex {

// Opens the file, draws bmp_header's image and waits for a key.  0 after
// the key, 1 when the file cannot be opened (message printed).
uint16_t show_image(const char* file_name);

// Palette registers 0-15 to DAC registers 1-16, overscan to DAC 0; DAC 1
// to 2^bits from the colour table; DAC 0 black.
void set_image_palette(const BmpHeader& h);

void draw_rows_4bit(pc::FileStream* f, int16_t w, int16_t h);
void draw_rows_1bit(pc::FileStream* f, int16_t w, int16_t h);

// The drawing values.  Widths are signed 16-bit; a width below 1 gives 0
// plane bytes, a width above 800 pixels is taken as 800.
int16_t drawn_width(const BmpHeader& h, const ScreenGeometry& g);
int16_t drawn_rows(const BmpHeader& h, const ScreenGeometry& g);
uint16_t plane_bytes(int16_t w);
uint8_t last_byte_mask(int16_t w);
// Length of one stored row: the bits of the full width, padded to 4 bytes.
int32_t stored_row_length(const BmpHeader& h);
// File position of the stored row shown in screen row y.
int32_t stored_row_position(const BmpHeader& h, int32_t row_length, int16_t y);

}  // namespace vuex
