#include "viewer/pixel_format.h"

#include "platform/pc.h"
#include "viewer/dither.h"
#include "viewer/header.h"
#include "viewer/screen.h"

namespace vuex {

namespace {

struct SourceChannel {
    uint32_t mask;
    uint8_t shift;   // of the mask's lowest bit
    uint8_t bits;    // from there to its highest bit
};

struct ConversionState {
    SourceChannel source[3];
    uint8_t source_bytes;
};
PC_PROGRAM_BUFFER(ConversionState, conversion_state, 1)

SourceChannel source_channel(uint32_t mask) {
    SourceChannel c{mask, 0, 0};
    if (mask == 0) return c;
    while (!(mask & 1)) mask >>= 1, ++c.shift;
    while (mask) mask >>= 1, ++c.bits;
    return c;
}

uint8_t to_8_bits(uint32_t v, uint8_t bits) {
    if (bits == 0) return 0;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    uint16_t out = 0;
    uint8_t have = 0;
    while (have < 8) out = static_cast<uint16_t>(out << bits | v), have = static_cast<uint8_t>(have + bits);
    return static_cast<uint8_t>(out >> (have - 8));
}

bool is_standard_rgb(const Screen& s) {
    return s.channels[0].position == 16 && s.channels[0].size == 8 && s.channels[1].position == 8 &&
           s.channels[1].size == 8 && s.channels[2].position == 0 && s.channels[2].size == 8;
}

// The screen's mask for channel c, within a 32-bit pixel.
uint32_t screen_mask(const Screen& s, int c) {
    return ((1ul << s.channels[c].size) - 1ul) << s.channels[c].position;
}

}  // namespace

Conversion prepare_conversion() {
    const BmpHeader& h = bmp_header();
    const Screen& s = screen();
    ConversionState& st = *conversion_state();
    st.source_bytes = static_cast<uint8_t>(h.biBitCount / 8);
    for (int c = 0; c < 3; ++c) st.source[c] = source_channel(image_format().masks[c]);
    if (s.kind != ScreenKind::direct) return Conversion::per_pixel;
    if (h.biBitCount == 24 && is_standard_rgb(s)) return s.pixel_bytes == 4 ? Conversion::bgr_to_xrgb
                                                         : s.pixel_bytes == 3 ? Conversion::none
                                                                              : Conversion::per_pixel;
    if (h.biBitCount / 8 == s.pixel_bytes && h.biBitCount != 24) {
        bool same = true;
        for (int c = 0; c < 3; ++c) same = same && image_format().masks[c] == screen_mask(s, c);
        if (same) return Conversion::none;
    }
    return Conversion::per_pixel;
}

void convert_pixels(const uint8_t* src, uint16_t pixels, uint8_t* dst, uint16_t y) {
    const ConversionState& st = *conversion_state();
    const Screen& s = screen();
    for (uint16_t x = 0; x < pixels; ++x, src += st.source_bytes) {
        uint32_t raw = src[0] | static_cast<uint32_t>(src[1]) << 8;
        if (st.source_bytes >= 3) raw |= static_cast<uint32_t>(src[2]) << 16;
        if (st.source_bytes == 4) raw |= static_cast<uint32_t>(src[3]) << 24;
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c) {
            const SourceChannel& ch = st.source[c];
            rgb[c] = to_8_bits((raw & ch.mask) >> ch.shift, ch.bits);
        }
        if (s.kind != ScreenKind::direct) {
            *dst++ = cube_index(rgb[0], rgb[1], rgb[2], x, y);
            continue;
        }
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) out |= static_cast<uint32_t>(rgb[c] >> (8 - s.channels[c].size)) << s.channels[c].position;
        for (uint8_t b = 0; b < s.pixel_bytes; ++b, out >>= 8) *dst++ = static_cast<uint8_t>(out);
    }
}

}  // namespace vuex
