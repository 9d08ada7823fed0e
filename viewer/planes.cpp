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

// Bits 6, 4, 2 and 0 of b as a nibble, the first in bit 3.
inline uint8_t even_bits(uint8_t b) {
    return static_cast<uint8_t>(((b >> 3) & 8) | ((b >> 2) & 4) | ((b >> 1) & 2) | (b & 1));
}

}  // namespace

// The tables have a plain name: the real-mode row conversion reads them.
extern "C" const SpreadTables vuex_plane_spread;
constexpr SpreadTables vuex_plane_spread{};

// The row conversion in hand-written real-mode code (row_planes.S): it is
// the largest part of the time a 4-bit image takes to draw.
extern "C" void vuex_rows_to_planes(uint16_t first, int16_t step, uint16_t planes, uint16_t nb, uint16_t rows,
                                    uint16_t segment);

void rows_to_planes(uint16_t first, int16_t step, uint16_t at, uint16_t nb, uint16_t rows) {
    if (nb > max_plane_row_bytes) nb = max_plane_row_bytes;
    vuex_rows_to_planes(static_cast<uint16_t>(input_offset + first), step, static_cast<uint16_t>(planes_offset + at), nb,
                        rows, buffer_segment());
}

void row_2bit_to_planes(uint16_t row, uint16_t nb) {
    if (nb > max_plane_row_bytes) nb = max_plane_row_bytes;
    pc::FarPtr in = input_at(row), low = plane_at(0, 0), high = plane_at(1, 0);
    for (uint16_t j = 0; j < nb; ++j) {
        uint8_t a = pc::peek8(in.seg, static_cast<uint16_t>(in.off + 2 * j));
        uint8_t b = pc::peek8(in.seg, static_cast<uint16_t>(in.off + 2 * j + 1));
        pc::poke8(low.seg, static_cast<uint16_t>(low.off + j), static_cast<uint8_t>(even_bits(a) << 4 | even_bits(b)));
        pc::poke8(high.seg, static_cast<uint16_t>(high.off + j),
                  static_cast<uint8_t>(even_bits(static_cast<uint8_t>(a >> 1)) << 4 | even_bits(static_cast<uint8_t>(b >> 1))));
    }
}

}  // namespace vuex
