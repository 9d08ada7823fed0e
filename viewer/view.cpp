/*
 * Sets up the view state from the picture's header and the screen size, then works from it.
 * begin_view must run first, since the other functions read the shared View it fills. pan_target
 * only computes a new origin and leaves storing it to the caller.
 */
#include "viewer/view.h"

#include "viewer/header.h"
#include "viewer/keys.h"
#include "viewer/layout.h"

namespace vuex {

namespace {

// Rounds the excess up to a whole unit: 645 columns on a 640 screen in units of 8 give (5 + 7) / 8
// * 8 = 8.
uint32_t farthest(uint32_t picture, uint16_t screen, uint32_t unit) {
    if (picture <= screen) return 0;
    return (picture - screen + unit - 1) / unit * unit;
}

// Compares the distance left before adding or subtracting, so the unsigned values cannot wrap;
// this needs at <= limit.
uint32_t toward(uint32_t at, uint16_t step, bool forward, uint32_t limit) {
    if (forward) return limit - at < step ? limit : at + step;
    return at < step ? 0 : at - step;
}

}  // namespace

void begin_view(uint16_t w, uint16_t h) {
    View& v = view();
    const BmpHeader& b = bmp_header();
    v.x = v.y = 0;
    v.width = w;
    v.height = h;
    v.max_x = farthest(static_cast<uint32_t>(b.biWidth), w, 8);
    v.max_y = farthest(image_rows(b), h, 1);
    // Dividing by 8 twice rounds an eighth down to a multiple of 8, keeping x aligned: 800 gives
    // 100, then 96.
    v.step_x = static_cast<uint16_t>(w / 8 / 8 * 8);
    if (v.step_x == 0) v.step_x = 8;
    v.step_y = static_cast<uint16_t>(h / 8);
    if (v.step_y == 0) v.step_y = 1;
}

bool view_pans() { return view().max_x != 0 || view().max_y != 0; }

Region picture_part(int16_t x, int16_t y, int16_t w, int16_t h) {
    const View& v = view();
    uint32_t width = static_cast<uint32_t>(bmp_header().biWidth), rows = image_rows(bmp_header());
    uint32_t left = v.x + static_cast<uint32_t>(x), top = v.y + static_cast<uint32_t>(y);
    // Tested before subtracting, as an unsigned difference below 0 would become a huge room.
    uint32_t room_x = left < width ? width - left : 0, room_y = top < rows ? rows - top : 0;
    Region r{x, y, w, h};
    if (room_x < static_cast<uint32_t>(w)) r.w = static_cast<int16_t>(room_x);
    if (room_y < static_cast<uint32_t>(h)) r.h = static_cast<int16_t>(room_y);
    return r;
}

bool pan_target(uint16_t key, uint32_t& x, uint32_t& y) {
    const View& v = view();
    if (pc::hi(key) != 0x80) return false;   // an extended key: 00h and the scan code
    // Both start at the present origin, so an arrow changes one axis only; at an edge the result
    // is true with the origin unchanged.
    x = v.x, y = v.y;
    switch (pc::lo(key)) {
    case scan_up: y = toward(v.y, v.step_y, false, v.max_y); return true;
    case scan_down: y = toward(v.y, v.step_y, true, v.max_y); return true;
    case scan_left: x = toward(v.x, v.step_x, false, v.max_x); return true;
    case scan_right: x = toward(v.x, v.step_x, true, v.max_x); return true;
    case scan_home: x = y = 0; return true;
    default: return false;
    }
}

}  // namespace vuex
