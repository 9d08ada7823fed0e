#include "viewer/planes.h"

namespace vuex {

namespace {

// For each packed byte: bit p of its left pixel in bit 1 and bit p of its
// right pixel in bit 0 of byte p.  Four plane bytes are built side by side
// in one 32-bit word: shifting the word left by 2 shifts each plane byte
// left by 2, and since the word starts at 0 no bit crosses into the next
// plane's byte within the four steps.
struct SpreadTable {
    uint32_t bits[256];
    constexpr SpreadTable() : bits() {
        for (int b = 0; b < 256; ++b) {
            uint32_t v = 0;
            for (int p = 0; p < 4; ++p) v |= uint32_t(((b >> (4 + p)) & 1) << 1 | ((b >> p) & 1)) << (8 * p);
            bits[b] = v;
        }
    }
};
constexpr SpreadTable spread{};

inline uint32_t eight_pixels(const uint8_t* packed) {
    uint32_t planes = spread.bits[packed[0]];
    planes = planes << 2 | spread.bits[packed[1]];
    planes = planes << 2 | spread.bits[packed[2]];
    return planes << 2 | spread.bits[packed[3]];
}

}  // namespace

void pixels_to_planes(const uint8_t packed[4], uint8_t planes[4]) {
    uint32_t v = eight_pixels(packed);
    for (int p = 0; p < 4; ++p) planes[p] = static_cast<uint8_t>(v >> (8 * p));
}

void row_to_planes(const uint8_t* row, uint16_t nb) {
    if (nb > plane_buffer_size) nb = plane_buffer_size;
    uint8_t* p0 = plane_buffer(0);
    uint8_t* p1 = plane_buffer(1);
    uint8_t* p2 = plane_buffer(2);
    uint8_t* p3 = plane_buffer(3);
    for (uint16_t j = 0; j < nb; ++j, row += 4) {
        uint32_t v = eight_pixels(row);
        p0[j] = static_cast<uint8_t>(v);
        p1[j] = static_cast<uint8_t>(v >> 8);
        p2[j] = static_cast<uint8_t>(v >> 16);
        p3[j] = static_cast<uint8_t>(v >> 24);
    }
}

}  // namespace vuex
