// Direct-colour pixels of the file (16 bits under masks, 24-bit blue,
// green, red bytes, 32 bits under masks) to the screen's: a direct-colour
// mode's own channel layout, or a colour-cube index (viewer/dither.h).
// Each component is first widened or narrowed to 8 bits (a narrow one by
// repeating its bits, so that its largest value becomes 255).
#pragma once
#include <stdint.h>

namespace vuex {

// How a stored row reaches the screen: copied as it is (the file's pixels
// are the mode's), through the double-word conversion of 24-bit pixels to
// 32-bit ones on their way into the window (viewer/bgr_to_xrgb.S), or
// pixel by pixel.
enum class Conversion : uint8_t { none, bgr_to_xrgb, per_pixel };

// For bmp_header's image on screen(); sets up the per-pixel conversion.
Conversion prepare_conversion();

// `pixels` stored pixels from `src` into screen pixels at `dst`, for
// screen row y (the dither's phase).
void convert_pixels(const uint8_t* src, uint16_t pixels, uint8_t* dst, uint16_t y);

}  // namespace vuex
