// Drawing an accepted BMP on the screen that viewer/screen.h chose (its
// mode already set): the image sits in the top-left corner, clipped on the
// right and at the bottom, and stays until a key is pressed.
#pragma once
#include <stdint.h>

#include "common/bmp_header.h"
#include "platform/file_stream.h"

namespace vuex {

// Opens the file, draws bmp_header's image and waits for a key.  0 after
// the key, 1 when the file cannot be opened (message printed).
uint16_t show_image(const char* file_name);

// 16-colour screens: palette registers 0-15 to DAC registers 1-16,
// overscan to DAC 0; DAC 1 to 2^bits from the colour table; DAC 0 black.
void set_image_palette(const BmpHeader& h);

// 16-colour screens (viewer/draw_planar.cpp), rows in the order the file
// stores them.
void draw_planar(pc::FileStream* f, int16_t w, int16_t h);
// 256-colour and direct-colour screens (viewer/draw_linear.cpp).
void draw_linear(pc::FileStream* f);

}  // namespace vuex
