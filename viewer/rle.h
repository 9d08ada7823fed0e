// Run-length encoded images (RLE8: 8-bit indices, RLE4: 4-bit ones), read
// from the file's current position.  The stream holds pairs of bytes:
//   n > 0, c          n pixels of colour c (RLE4: the two nibbles of c
//                     in turn, the high one first)
//   0, 0              end of the row: the next one starts at x = 0
//   0, 1              end of the image
//   0, 2, dx, dy      move dx pixels right and dy rows up
//   0, n >= 3         n pixels stored as they are (RLE4: two a byte),
//                     padded to an even byte count
// Rows are stored bottom-up.  Pixels beyond the row are cut off, rows
// beyond the image end the decoding, and pixels that no run sets keep
// colour 0; so does everything after the end of the file.
#pragma once
#include <stdint.h>

#include "platform/file_stream.h"

namespace vuex {

// Receives each drawn row that a run has set pixels in, as its place
// among the rows drawn (0 the first): `w` colour indices, one a byte.
using RleRowSink = void (*)(int16_t y, const uint8_t* pixels, int16_t w);

// Decodes the image of bmp_header: of each picture row from `top` on,
// `rows` of them, the `w` pixels from column `left` on (w at most
// max_linear_pixels).
void decode_rle(pc::FileStream* f, bool four_bit, uint32_t left, int16_t w, uint32_t top, int16_t rows, RleRowSink sink);

}  // namespace vuex
