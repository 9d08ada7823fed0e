// BMP files made by the tests, in every layout VUEX reads, and the colour
// each pixel stands for as the format defines it (written here, apart from
// VUEX's own decoding).
#pragma once
#include <stdint.h>

#include <array>
#include <vector>

namespace vuex_test {

using Colour = std::array<int, 3>;   // red, green, blue, 0-255

struct ImageSpec {
    int width = 37, height = 11;
    int bits = 8;
    uint32_t compression = 0;
    uint32_t header = 40;          // 12 (OS/2 1.x), 40, 52, 56, 108, 124
    bool top_down = false;
    uint32_t masks[3] = {0, 0, 0};   // red, green, blue under compression 3
    int table = -1;                // colour-table entries in the file (-1: 2^bits)
    uint32_t clr_used = 0;
};

inline int file_bits_of(uint32_t mask) {
    int n = 0;
    for (; mask; mask >>= 1) n += mask & 1;
    return n;
}

// The indexed images' colours: index (x, y) and table entry i.
inline int index_at(const ImageSpec& s, int x, int y) { return (x * 7 + y * 3 + (x * y) % 5) % (1 << s.bits); }
inline Colour table_colour(int i) { return {i * 37 % 256, i * 91 % 256, 255 - i * 53 % 256}; }
// The direct-colour images' colours before they are narrowed to the file's bits.
inline Colour direct_colour(int x, int y) { return {(x * 9) & 255, (y * 23) & 255, ((x + 2 * y) * 5) & 255}; }

inline uint32_t default_mask(int bits, int c) {
    static const uint32_t m16[3] = {0x7C00, 0x03E0, 0x001F}, m32[3] = {0xFF0000, 0xFF00, 0xFF};
    return bits == 16 ? m16[c] : m32[c];
}
inline uint32_t mask_of(const ImageSpec& s, int c) { return s.compression == 3 ? s.masks[c] : default_mask(s.bits, c); }

// A colour component c8 stored under `mask`, and what that stored value means.
inline uint32_t store_component(int c8, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    int n = file_bits_of(mask);
    uint32_t v = n <= 8 ? uint32_t(c8) >> (8 - n) : uint32_t(c8) << (n - 8) | uint32_t(c8) >> (16 - n);
    return v << shift;
}
inline int meaning(int c8, uint32_t mask) {
    int n = file_bits_of(mask);
    if (n == 0) return 0;
    if (n >= 8) return c8;
    int v = c8 >> (8 - n);
    return (v * 255 + ((1 << n) - 1) / 2) / ((1 << n) - 1);
}

// The colour that pixel x, y of the made file stands for.
inline Colour expected_colour(const ImageSpec& s, int x, int y) {
    if (s.bits <= 8) {
        int entries = s.table < 0 ? 1 << s.bits : s.table;
        if (s.clr_used && int(s.clr_used) < entries) entries = int(s.clr_used);
        int i = index_at(s, x, y);
        return i < entries ? table_colour(i) : Colour{0, 0, 0};
    }
    Colour c = direct_colour(x, y);
    if (s.bits == 24) return c;
    return {meaning(c[0], mask_of(s, 0)), meaning(c[1], mask_of(s, 1)), meaning(c[2], mask_of(s, 2))};
}
inline int file_bits(const ImageSpec& s, int c) { return s.bits <= 8 || s.bits == 24 ? 8 : file_bits_of(mask_of(s, c)); }

inline void put16(std::vector<uint8_t>& f, size_t at, uint32_t v) { f[at] = uint8_t(v), f[at + 1] = uint8_t(v >> 8); }
inline void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) { put16(f, at, v), put16(f, at + 2, v >> 16); }

// The file's headers and colour table, with bfOffBits where `pixels`
// bytes of image data begin.
inline std::vector<uint8_t> make_headers(const ImageSpec& s, size_t pixels) {
    bool core = s.header == 12;
    size_t entry = core ? 3 : 4;
    int entries = s.bits > 8 ? 0 : s.table < 0 ? 1 << s.bits : s.table;
    size_t masks_after = s.header == 40 && s.compression == 3 ? 12 : 0;
    size_t offset = 14 + s.header + masks_after + entry * entries;
    std::vector<uint8_t> f(offset, 0);
    f[0] = 'B', f[1] = 'M';
    put32(f, 2, uint32_t(offset + pixels));
    put32(f, 10, uint32_t(offset));
    put32(f, 14, s.header);
    if (core) {
        put16(f, 18, uint32_t(s.width)), put16(f, 20, uint32_t(s.height)), put16(f, 22, 1), put16(f, 24, uint32_t(s.bits));
    } else {
        put32(f, 18, uint32_t(s.width));
        put32(f, 22, uint32_t(s.top_down ? -s.height : s.height));
        put16(f, 26, 1);
        put16(f, 28, uint32_t(s.bits));
        put32(f, 30, s.compression);
        put32(f, 34, uint32_t(pixels));
        put32(f, 46, s.clr_used);
        if (s.compression == 3)
            for (int c = 0; c < 3; ++c) put32(f, 54 + 4 * c, s.masks[c]);
    }
    for (int i = 0; i < entries; ++i) {
        Colour c = table_colour(i);
        size_t at = 14 + s.header + masks_after + entry * i;
        f[at] = uint8_t(c[2]), f[at + 1] = uint8_t(c[1]), f[at + 2] = uint8_t(c[0]);
    }
    return f;
}

// A complete uncompressed file of the image described.
inline std::vector<uint8_t> make_image(const ImageSpec& s) {
    size_t length = (size_t(s.width) * s.bits + 31) / 32 * 4;
    std::vector<uint8_t> f = make_headers(s, length * s.height);
    for (int k = 0; k < s.height; ++k) {
        int y = s.top_down ? k : s.height - 1 - k;
        std::vector<uint8_t> row(length, 0);
        for (int x = 0; x < s.width; ++x) {
            if (s.bits <= 8) {
                int per = 8 / s.bits, shift = 8 - s.bits * (x % per + 1);
                row[x / per] = uint8_t(row[x / per] | index_at(s, x, y) << shift);
                continue;
            }
            Colour c = direct_colour(x, y);
            if (s.bits == 24) {
                row[3 * x] = uint8_t(c[2]), row[3 * x + 1] = uint8_t(c[1]), row[3 * x + 2] = uint8_t(c[0]);
                continue;
            }
            uint32_t p = 0;
            for (int i = 0; i < 3; ++i) p |= store_component(c[i], mask_of(s, i));
            for (int b = 0; b < s.bits / 8; ++b) row[size_t(x) * (s.bits / 8) + b] = uint8_t(p >> (8 * b));
        }
        f.insert(f.end(), row.begin(), row.end());
    }
    return f;
}

}  // namespace vuex_test
