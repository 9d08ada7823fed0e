// Drawing on a linear screen (viewer/screen.h): rows of pixels in the
// screen's own format copied to y * pitch of the frame buffer, through the
// window and its banks, in double words; a row that crosses a bank
// boundary is split there.  And the DAC of the 256-colour screens.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vuex {

// Forgets the bank in force: the next row selects its bank.
void begin_linear_screen();

// `bytes` bytes from `src` to the start of screen row y.
void put_row(uint16_t y, pc::FarPtr src, uint16_t bytes);

// DAC registers 0-255 from the colour table (8-bit components / 4).
void load_table_dac();
// DAC registers 0-215 as the fixed colour cube (viewer/dither.h), the
// rest black.
void load_cube_dac();

}  // namespace vuex
