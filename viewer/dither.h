// The fixed colour cube that a direct-colour image is shown with when the
// adapter has no direct-colour mode: 6 levels of red, green and blue,
// colour index 36 r + 6 g + b (0-215), each level l shown as DAC value
// 63 l / 5.  Each pixel's components are dithered to the levels by a 4x4
// ordered (Bayer) threshold matrix, so that areas of a colour between two
// levels mix the two.
#pragma once
#include <stdint.h>

namespace vuex {

constexpr uint16_t cube_colours = 216;

inline uint8_t cube_dac_level(uint8_t level) { return static_cast<uint8_t>(level * 63 / 5); }

// The cube index of (red, green, blue) at screen pixel x, y.
uint8_t cube_index(uint8_t red, uint8_t green, uint8_t blue, uint16_t x, uint16_t y);

}  // namespace vuex
