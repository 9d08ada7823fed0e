// Showing an accepted BMP on the screen that viewer/screen.h chose (its
// mode already set): the picture from the view's origin (viewer/view.h)
// in the top-left corner, clipped on the right and at the bottom, the rest
// of the screen colour 0; and panning, which moves what the screen shows
// and reads from the file only what comes into view.
#pragma once
#include <stdint.h>

#include "common/bmp_header.h"
#include "platform/file_stream.h"
#include "viewer/view.h"

namespace vuex {

// Opens the file and draws bmp_header's picture at the origin 0, 0; with
// `clear`, first sets the whole screen to colour 0 (a mode set has not).
// The stream stays open for panning; null when the file cannot be opened.
pc::FileStream* show_picture(const char* file_name, bool clear);

// Moves the view's origin to x, y (within its bounds): the part still in
// view is moved on the screen, the rest read from the file and drawn.
void pan_view(pc::FileStream* f, uint32_t x, uint32_t y);

// 16-colour screens: palette registers 0-15 to DAC registers 1-16,
// overscan to DAC 0; DAC 1 to 2^bits from the colour table; DAC 0 black.
void set_image_palette(const BmpHeader& h);

// 16-colour screens (viewer/draw_planar.cpp), rows in the order the file
// stores them; the region's x a multiple of 8.
void draw_planar(pc::FileStream* f, const Region& region);
// Linear screens (viewer/draw_linear.cpp): the DAC and the pixel
// conversion once for each picture, then its regions.
void begin_linear_picture();
void draw_linear(pc::FileStream* f, const Region& region);

// Moving and clearing parts of the 16-colour screens (viewer/planar_area.cpp):
// x and w multiples of 8.
void move_planar_area(uint16_t from_x, uint16_t from_y, uint16_t to_x, uint16_t to_y, uint16_t w, uint16_t h);
void clear_planar_area(uint16_t x, uint16_t y, uint16_t w, uint16_t h);

}  // namespace vuex
