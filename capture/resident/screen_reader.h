// The screen reader: turns the 16-colour planar screen that the VGA shows
// into a BMP image (header, colour table, rows bottom-up) written to a
// file.  Geometry comes from the CRT controller at every capture, the
// colours from the attribute controller and the DAC.  It works in the
// line buffer named by the resident data block and holds one row at a
// time.  The real-mode build has it by hand (screen_reader.S); the
// functions below other than write_screen_image are the simulated PC's
// version of the same steps (screen_reader.cpp).
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vsnap {

// The 16 colour-table entries (blue, green, red, 0; components x 4) of
// the colours the adapter shows for pixel values 0 to 15, at `dst`.
void read_palette(pc::FarPtr dst);

// The pixel-bit table: for each plane byte b, the 32-bit value whose bit
// 0 of each pixel's nibble (left pixel of a byte in the high nibble, the
// bytes in screen order) holds that pixel's bit of b.  Four entries
// shifted by plane and or-ed give a byte column's four packed bytes.
constexpr uint32_t pixel_bits(uint8_t b) {
    uint32_t v = 0;
    for (unsigned k = 0; k < 8; ++k)
        if (b & (0x80 >> k)) v |= uint32_t(1) << (8 * (k / 2) + ((k & 1) ? 0 : 4));
    return v;
}

// The four packed bytes of one byte column from its plane bytes b0..b3
// (plane 3 gives the most significant bit of each colour number).
inline void planes_to_pixels(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, pc::FarPtr dst) {
    pc::poke32(dst.seg, dst.off, pixel_bits(b3) << 3 | pixel_bits(b2) << 2 | pixel_bits(b1) << 1 | pixel_bits(b0));
}

// Size of the pixel-bit table (256 entries of 32 bits), which a capture
// builds at offset 0 of the paragraph `table_seg` near the end of the
// line buffer, clear of the row at its start.
constexpr uint16_t pixel_table_size = 1024;
void build_pixel_table(uint16_t table_seg);

}  // namespace vsnap

// Writes the image to the newly created file `handle`: 0 when written,
// 1 when a screen row needs more than a quarter of the line buffer
// (nothing is then written and no Graphics Controller register touched).
extern "C" uint16_t write_screen_image(uint16_t handle);

// Packs `columns` byte columns of video memory from A000h:`offset` on
// (offsets modulo 65536) into 4 bytes each at `dst`, selecting each plane
// with Read Map Select (3, 2, 1, 0) before reading it; looks the plane
// bytes up in the pixel-bit table at `table_seg`:0.  Interrupts stay
// enabled. 
extern "C" void read_screen_row(uint16_t offset, pc::FarPtr dst, uint16_t columns, uint16_t table_seg);
