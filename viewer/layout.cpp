#include "viewer/layout.h"

namespace vuex {

namespace {
// 32-bit arithmetic that wraps, as the machine's does.
int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
}  // namespace

uint32_t image_rows(const BmpHeader& h) {
    uint32_t height = static_cast<uint32_t>(h.biHeight);
    return h.biHeight < 0 ? 0u - height : height;
}

uint16_t planar_view_width(const ScreenGeometry& g) {
    uint16_t screen = static_cast<uint16_t>(g.chars_per_line * 8);
    return screen > static_cast<uint16_t>(max_row_pixels) ? max_row_pixels : screen;
}

uint16_t planar_view_rows(const ScreenGeometry& g) { return g.screen_rows > 0x7FFF ? 0x7FFF : g.screen_rows; }

uint16_t plane_bytes(int16_t w) {
    if (w < 1) return 0;
    if (w > max_row_pixels) w = max_row_pixels;
    return static_cast<uint16_t>((w + 7) / 8);
}

uint8_t last_byte_mask(int16_t w) {
    int r = w % 8;
    if (r <= 0) return 0xFF;
    return static_cast<uint8_t>(0xFF << (8 - r));
}

int32_t stored_row_length(const BmpHeader& h) {
    // A row longer than any file (its bits beyond 32 bits) counts as the
    // longest one, so that only a first row can be in the file.
    uint32_t width = static_cast<uint32_t>(h.biWidth);
    if (h.biBitCount && width > (0x7FFFFFFFu - 31u) / h.biBitCount) return 0x7FFFFFFC;
    return wrap((width * h.biBitCount + 31u) / 32u * 4u);
}

int32_t stored_row_position(const BmpHeader& h, int32_t row_length, int32_t y) {
    // Bottom-up files store the bottom row first; top-down ones the top row.
    uint32_t row = is_top_down(h) ? static_cast<uint32_t>(static_cast<int32_t>(y))
                                  : static_cast<uint32_t>(h.biHeight) - 1u - static_cast<uint32_t>(static_cast<int32_t>(y));
    constexpr uint32_t largest = 0x7FFFFFFF;
    uint32_t length = static_cast<uint32_t>(row_length);
    if (h.bfOffBits > largest || (length && row > (largest - h.bfOffBits) / length)) return -1;
    return wrap(h.bfOffBits + row * length);
}

uint16_t colour_entries_in_file(const BmpHeader& h) {
    uint32_t start = file_header_size + h.biSize;
    if (start < h.biSize || h.bfOffBits <= start) return 0;   // (the first: biSize near 2^32)
    uint32_t entries = (h.bfOffBits - start) / (h.biSize == 12 ? 3u : 4u);
    uint32_t used = h.biBitCount < 8 ? 1u << h.biBitCount : 256u;
    return static_cast<uint16_t>(entries < used ? entries : used);
}

}  // namespace vuex
