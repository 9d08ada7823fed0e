// The screen reader (screen_reader.S): turns the 16-colour planar screen
// that the VGA shows into a BMP image (header, colour table, rows
// bottom-up) written to a file.  Geometry comes from the CRT controller at
// every capture, the colours from the attribute controller and the DAC.
// It works in the line buffer named by the resident data block and holds
// one row at a time, packing each byte column's four plane bytes with a
// pixel-bit table that it builds behind the widest row.
#pragma once
#include <stdint.h>

namespace vsnap {

// Size of the pixel-bit table (256 entries of 32 bits).
constexpr uint16_t pixel_table_size = 1024;

}  // namespace vsnap

// Reads the screen's geometry from the CRT controller and keeps it for
// write_screen_image: 0 when a screen row fits a quarter of the line
// buffer, 1 when it does not (the screen is then refused, before any file
// is created; no Graphics Controller register has been touched).
extern "C" uint16_t read_screen_geometry();

// Writes the image of the screen that read_screen_geometry accepted to the
// newly created file `handle`: 0 when every byte was written, 1 when a
// write failed or was short (a full disk); nothing is written after that
// write, and the Graphics Controller gets its registers back either way.
extern "C" uint16_t write_screen_image(uint16_t handle);
