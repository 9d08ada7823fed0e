#include "viewer/dither.h"

namespace vuex {

namespace {

constexpr uint8_t bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// v (0-255) to a level 0-5: v * 5 / 255 rounded up when its fraction
// passes the threshold (2k + 1) / 32 of matrix entry k.
uint8_t level(uint8_t v, uint8_t k) {
    uint16_t scaled = static_cast<uint16_t>(v * 5 * 32 + (2 * k + 1) * 255);
    uint16_t l = static_cast<uint16_t>(scaled / (255 * 32));
    return static_cast<uint8_t>(l > 5 ? 5 : l);
}

}  // namespace

uint8_t cube_index(uint8_t red, uint8_t green, uint8_t blue, uint16_t x, uint16_t y) {
    uint8_t k = bayer[y & 3][x & 3];
    return static_cast<uint8_t>(36 * level(red, k) + 6 * level(green, k) + level(blue, k));
}

}  // namespace vuex
