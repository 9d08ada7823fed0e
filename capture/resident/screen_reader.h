// The screen reader: turns what the VGA shows into a BMP image (header,
// colour table, rows bottom-up) written to a file.  The adapter's registers
// say what kind of screen it is, at every capture:
//   16-colour planar graphics  a 4-bit image (planar_reader.S)
//   256-colour graphics        an 8-bit image with the 256 DAC colours,
//                              chained or unchained (colour256_reader.S)
//   text                       a 4-bit image of the characters drawn with
//                              the adapter's own font (text_reader.S)
//   a VESA BIOS's own mode     256 colours as an 8-bit image, direct colour
//                              as a 16- or 24-bit one, read through the
//                              mode's window (vesa_reader.S)
// screen_reader.S holds what they share: the geometry and the choice, the
// header and colour table, the index registers saved and put back, and the
// writes.  Every kind works in the line buffer named by the resident data
// block and holds a few rows at a time.
#pragma once
#include <stdint.h>

#include "common/bmp_header.h"

namespace vsnap {

// Size of the 16-colour reader's pixel-bit table (256 entries of 32 bits).
constexpr uint16_t pixel_table_size = 1024;

// The kinds of screen, as read_screen_geometry tells them apart.
constexpr uint8_t screen_planar16 = 0;
constexpr uint8_t screen_colour256 = 1;
constexpr uint8_t screen_text = 2;
constexpr uint8_t screen_vesa = 3;

// The 8-bit file's header: the 16-colour header's fields and a colour
// table of 256 entries.
constexpr uint16_t colour256_header_size = bmp_colour_table_offset + 256 * 4;

}  // namespace vsnap

// Reads the screen's registers and keeps what write_screen_image needs:
// 0 when the screen's row fits the line buffer, 1 when it does not (the
// screen is then refused, before any file is created).  Every index
// register is as it was when it returns.
extern "C" uint16_t read_screen_geometry();

// Writes the image of the screen that read_screen_geometry accepted to the
// newly created file `handle`: 0 when every byte was written, 1 when a
// write failed or was short (a full disk); nothing is written after that
// write.  Every register of the adapter it changes, the index registers
// included, is back as it was when it returns, whatever the outcome.
extern "C" uint16_t write_screen_image(uint16_t handle);
