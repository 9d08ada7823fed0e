// Drawing on a linear screen (viewer/screen.h): rows of pixels in the
// screen's own format copied to y * pitch of the frame buffer, through the
// window and its banks, in double words, or 24-bit pixels converted on
// their way into a 32-bit screen's window; a row that crosses a bank
// boundary is split there.  And the DAC of the 256-colour screens.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vuex {

// Forgets the bank in force: the next row selects its bank.
void begin_linear_screen();

// `bytes` bytes from `src` to pixel x of screen row y.
void put_row(uint16_t x, uint16_t y, pc::FarPtr src, uint16_t bytes);

// `rows` rows of `pixels` pixels in the screen's own format from src, src
// + stride, ... to pixel x of screen rows y, y + step, ... (step +1 or
// -1); the rows that lie in one bank are copied after one bank selection.
void put_rows(uint16_t x, uint16_t y, int16_t step, pc::FarPtr src, uint16_t stride, uint16_t rows, uint16_t pixels);

// `rows` rows of `pixels` 24-bit pixels (blue, green, red) to pixel x of
// screen rows y, y + step, ... (step +1 or -1) of a 32-bit screen, as
// blue, green, red, 0 (viewer/bgr_to_xrgb.S: the top bytes are left as
// the mode set cleared them); row r is read at src + r * stride, up to the
// byte after its last pixel.  The rows that lie in one bank are converted
// with one call of the conversion.
void put_bgr_rows(uint16_t x, uint16_t y, int16_t step, pc::FarPtr src, uint16_t stride, uint16_t rows, uint16_t pixels);

// The w x h pixels at from_x, from_y copied to to_x, to_y, a row at a
// time through the input buffer (the window must be readable).
void move_linear_area(uint16_t from_x, uint16_t from_y, uint16_t to_x, uint16_t to_y, uint16_t w, uint16_t h);

// The w x h pixels at x, y set to 0.
void clear_linear_area(uint16_t x, uint16_t y, uint16_t w, uint16_t h);

// DAC registers 0-255 from the colour table (8-bit components / 4).
void load_table_dac();
// DAC registers 0-215 as the fixed colour cube (viewer/dither.h), the
// rest black.
void load_cube_dac();

}  // namespace vuex
