#include "viewer/planes.h"

namespace vuex {

namespace {

// For packed byte k of a group (pixels 2k and 2k + 1): bit p of its left
// pixel in bit 7 - 2k and bit p of its right pixel in bit 6 - 2k of byte p
// of a 32-bit word, so that the four plane bytes of 8 pixels are built side
// by side with one table look-up per packed byte.  This is the four-step
// shift-left-by-2 conversion done for all four planes at once.
struct SpreadTables {
    uint32_t bits[4][spread_table_size / sizeof(uint32_t)];
    constexpr SpreadTables() : bits() {
        for (int k = 0; k < 4; ++k)
            for (int b = 0; b < 256; ++b) {
                uint32_t v = 0;
                for (int p = 0; p < 4; ++p) {
                    uint32_t pair = uint32_t(((b >> (4 + p)) & 1) << 1 | ((b >> p) & 1));
                    v |= pair << (6 - 2 * k) << (8 * p);
                }
                bits[k][b] = v;
            }
    }
};

}  // namespace

// The tables have a plain name: the real-mode row conversion reads them.
extern "C" const SpreadTables vuex_plane_spread;
constexpr SpreadTables vuex_plane_spread{};

#ifdef VSNAP_DOS
extern "C" void vuex_row_to_planes(const uint8_t* row, uint8_t* planes, uint16_t nb);
#endif

namespace {

__attribute__((always_inline)) inline uint32_t eight_pixels(const uint8_t* packed) {
    const SpreadTables& t = vuex_plane_spread;
    return t.bits[0][packed[0]] | t.bits[1][packed[1]] | t.bits[2][packed[2]] | t.bits[3][packed[3]];
}

}  // namespace

void pixels_to_planes(const uint8_t packed[4], uint8_t planes[4]) {
    uint32_t v = eight_pixels(packed);
    for (int p = 0; p < 4; ++p) planes[p] = static_cast<uint8_t>(v >> (8 * p));
}

void row_to_planes(const uint8_t* row, uint16_t nb) {
    if (nb > plane_buffer_size) nb = plane_buffer_size;
#ifdef VSNAP_DOS
    // The same conversion in hand-written real-mode code (row_planes.S):
    // it is the largest part of the time a 4-bit image takes to draw.
    vuex_row_to_planes(row, plane_buffers(), nb);
#else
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
#endif
}

}  // namespace vuex
