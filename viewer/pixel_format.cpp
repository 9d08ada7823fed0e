/*
 * Picks the cheapest route that gives the right screen pixels for the image's channel masks and
 * the chosen screen, and does the slow route itself. prepare_conversion splits the masks into
 * shift and width, stores them in one shared state and returns the route; convert_pixels then
 * reads that state for each pixel. Preparation must therefore come first, after the header, masks
 * and screen are settled, and be repeated when one of them changes.
 */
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
    // For each channel of at most 8 bits, each of its values widened to
    // 8 bits (to_8_bits), looked up instead of worked out for each pixel.
    uint8_t widened[3][256];
};
PC_PROGRAM_BUFFER(ConversionState, conversion_state, 1)

SourceChannel source_channel(uint32_t mask) {
    SourceChannel c{mask, 0, 0};
    // Without this return a zero mask would keep the first loop below running forever; a channel
    // of 0 bits reads as 0.
    if (mask == 0) return c;
    while (!(mask & 1)) mask >>= 1, ++c.shift;
    while (mask) mask >>= 1, ++c.bits;
    return c;
}

// The value is repeated until at least 8 bits are filled, then the surplus is dropped: 5-bit 22
// (10110) becomes 1011010110 and, shifted right by 2, 181.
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

// How the image's rows reach the screen.
Conversion choose_conversion(const BmpHeader& h, const Screen& s) {
    if (s.kind != ScreenKind::direct) {
        bool blue_green_red = h.biBitCount == 24 || (h.biBitCount == 32 && image_format().masks[0] == 0xFF0000 &&
                                                     image_format().masks[1] == 0xFF00 && image_format().masks[2] == 0xFF);
        return blue_green_red ? Conversion::dither_rows : Conversion::per_pixel;
    }
    if (h.biBitCount == 24 && is_standard_rgb(s)) return s.pixel_bytes == 4 ? Conversion::bgr_to_xrgb
                                                         : s.pixel_bytes == 3 ? Conversion::none
                                                                              : Conversion::per_pixel;
    // A 15-bit mode also has 2 bytes a pixel, so equal size is not enough: a 5-6-5 image on a
    // 5-5-5 screen fails the mask comparison and is converted.
    if (h.biBitCount / 8 == s.pixel_bytes && h.biBitCount != 24) {
        bool same = true;
        for (int c = 0; c < 3; ++c) same = same && image_format().masks[c] == screen_mask(s, c);
        if (same) return Conversion::none;
    }
    return Conversion::per_pixel;
}

}  // namespace

Conversion prepare_conversion() {
    const BmpHeader& h = bmp_header();
    const Screen& s = screen();
    ConversionState& st = *conversion_state();
    st.source_bytes = static_cast<uint8_t>(h.biBitCount / 8);
    for (int c = 0; c < 3; ++c) st.source[c] = source_channel(image_format().masks[c]);
    Conversion conversion = choose_conversion(h, s);
    // Only this route fills the tables, so convert_pixels depends on per_pixel having been
    // returned. Entries above a narrow channel's largest value are filled too but not looked up,
    // since masking keeps v below 2^bits.
    if (conversion == Conversion::per_pixel)
        for (int c = 0; c < 3; ++c)
            if (st.source[c].bits <= 8)
                for (uint16_t v = 0; v < 256; ++v) st.widened[c][v] = to_8_bits(v, st.source[c].bits);
    if (s.kind != ScreenKind::direct) build_dither_tables();
    return conversion;
}

void convert_pixels(const uint8_t* src, uint16_t pixels, uint8_t* dst) {
    const ConversionState& st = *conversion_state();
    const Screen& s = screen();
    for (uint16_t x = 0; x < pixels; ++x, src += st.source_bytes) {
        uint32_t raw = src[0] | static_cast<uint32_t>(src[1]) << 8;
        // Bytes 2 and 3 are read only when the pixel has them, so the last pixel reads nothing
        // past its own end.
        if (st.source_bytes >= 3) raw |= static_cast<uint32_t>(src[2]) << 16;
        if (st.source_bytes == 4) raw |= static_cast<uint32_t>(src[3]) << 24;
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c) {
            const SourceChannel& ch = st.source[c];
            uint32_t v = (raw & ch.mask) >> ch.shift;
            rgb[c] = ch.bits > 8 ? static_cast<uint8_t>(v >> (ch.bits - 8)) : st.widened[c][v];
        }
        if (s.kind != ScreenKind::direct) {
            *dst++ = rgb[2], *dst++ = rgb[1], *dst++ = rgb[0];
            continue;
        }
        uint32_t out = 0;
        // read_mode admits no channel wider than 8 bits, which keeps this shift count from going
        // negative. Green 181 in a 6-bit channel at position 5 gives 45 << 5.
        for (int c = 0; c < 3; ++c) out |= static_cast<uint32_t>(rgb[c] >> (8 - s.channels[c].size)) << s.channels[c].position;
        for (uint8_t b = 0; b < s.pixel_bytes; ++b, out >>= 8) *dst++ = static_cast<uint8_t>(out);
    }
}

}  // namespace vuex
