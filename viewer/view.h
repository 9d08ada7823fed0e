// The part of a picture that the screen shows.  The view's origin is the
// picture pixel at the screen's top-left corner; panning moves it over a
// picture larger than the screen, in steps of an eighth of the screen,
// never beyond the picture's right and bottom edges (the origin's column
// stays a multiple of 8, the planar screens' byte, so that the last step
// to the right may show up to 7 columns of colour 0 beyond the edge).
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vuex {

struct View {
    uint32_t x, y;            // the origin
    uint32_t max_x, max_y;    // the farthest origin
    uint16_t width, height;   // screen pixels a picture may cover
    uint16_t step_x, step_y;  // of one pan
};
PC_PROGRAM_BUFFER(View, view_record, 1)
inline View& view() { return *view_record(); }

// A rectangle of the screen in pixels.  Drawn, it shows the picture's
// pixels at the view's origin plus its own position.
struct Region {
    int16_t x, y, w, h;
};

// The view of bmp_header's picture on a screen of w x h pixels, at 0, 0.
void begin_view(uint16_t w, uint16_t h);

// True when the picture is larger than the screen one way or the other.
bool view_pans();

// x, y, w, h cut to the picture: w or h is 0 when none of it is there.
Region picture_part(int16_t x, int16_t y, int16_t w, int16_t h);

// Where a pan key (an extended key code, viewer/keys.h) takes the origin:
// the arrows a step that way, Home back to 0, 0.  False for other keys.
bool pan_target(uint16_t key, uint32_t& x, uint32_t& y);

}  // namespace vuex
