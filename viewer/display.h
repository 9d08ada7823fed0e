// Drawing an accepted 2-, 4- or 16-colour BMP into the 16-colour planar
// modes: the image sits in the top-left corner, clipped on the right and
// at the bottom, and stays until a key is pressed.
#pragma once
#include <stdint.h>

#include "common/bmp_header.h"
#include "platform/file_stream.h"
#include "viewer/layout.h"
#include "viewer/vga_registers.h"

namespace vuex {

// Opens the file, draws bmp_header's image and waits for a key.  0 after
// the key, 1 when the file cannot be opened (message printed).
uint16_t show_image(const char* file_name);

// Palette registers 0-15 to DAC registers 1-16, overscan to DAC 0; DAC 1
// to 2^bits from the colour table; DAC 0 black.
void set_image_palette(const BmpHeader& h);

// Rows in the order the file stores them: from the bottom screen row up
// for a bottom-up file, from the top down for a top-down one.
void draw_rows_4bit(pc::FileStream* f, int16_t w, int16_t h);
void draw_rows_2bit(pc::FileStream* f, int16_t w, int16_t h);
void draw_rows_1bit(pc::FileStream* f, int16_t w, int16_t h);

}  // namespace vuex
