// Direct-colour pixels of the file (16 bits under masks, 24-bit blue,
// green, red bytes, 32 bits under masks) to the screen's: a direct-colour
// mode's own channel layout, or on a dithered screen blue, green and red
// bytes, which the dither (viewer/dither.h) takes on to cube indices.
// Each component is first widened or narrowed to 8 bits (a narrow one by
// repeating its bits, so that its largest value becomes 255).
#pragma once
#include <stdint.h>

namespace vuex {

// How a stored row reaches the screen: copied as it is (the file's pixels
// are the mode's), through the double-word conversion of 24-bit pixels to
// 32-bit ones on their way into the window (viewer/bgr_to_xrgb.S), dithered
// a row at a time (24-bit pixels, and 32-bit ones with the usual masks, on
// a dithered screen: viewer/dither_row.S), or pixel by pixel.
enum class Conversion : uint8_t { none, bgr_to_xrgb, dither_rows, per_pixel };

// For bmp_header's image on screen(); sets up the per-pixel conversion,
// and on a dithered screen builds the dither's tables.
Conversion prepare_conversion();

// `pixels` stored pixels from `src` into screen pixels at `dst` (on a
// dithered screen, 3 bytes a pixel: blue, green, red).
void convert_pixels(const uint8_t* src, uint16_t pixels, uint8_t* dst);

}  // namespace vuex
