#include "viewer/rle.h"

#include "viewer/buffers.h"
#include "viewer/header.h"

namespace vuex {

namespace {

// The row and the stream's chunk share the per-pixel conversion's rows.
constexpr uint16_t chunk_size = 512;
uint8_t* rle_row() { return row_scratch(); }
uint8_t* rle_chunk() { return row_scratch() + max_linear_pixels; }
static_assert(max_linear_pixels + chunk_size <= row_scratch_size, "the row and the chunk fit the scratch rows");

// The stream's bytes, read a chunk at a time.
struct Input {
    pc::FileStream* f;
    uint16_t at, filled;
    bool ended;
    uint8_t next() {
        if (at == filled) {
            filled = ended ? 0 : pc::stream_read(f, rle_chunk(), chunk_size);
            at = 0;
            if (filled == 0) {
                ended = true;
                return 0;
            }
        }
        return rle_chunk()[at++];
    }
};

struct Row {
    uint32_t height;     // of the image
    uint32_t left, top;
    int16_t w, rows;
    RleRowSink sink;
    uint32_t stored;     // stored row being decoded, 0 the bottom one
    uint32_t x;
    bool set;            // a pixel of this row is set

    void put(uint8_t colour) {
        if (x - left < static_cast<uint32_t>(w) && x >= left) rle_row()[x - left] = colour, set = true;
        if (x < 0xFFFFFFF0u) ++x;
    }
    // Hands the row on when it has pixels and is drawn, and clears it.
    void finish() {
        if (!set) return;
        uint32_t y = height - 1 - stored;
        if (y >= top && y - top < static_cast<uint32_t>(rows)) sink(static_cast<int16_t>(y - top), rle_row(), w);
        for (int16_t i = 0; i < w; ++i) rle_row()[i] = 0;
        set = false;
    }
    // Moves up `n` rows; false past the top of the image.
    bool up(uint32_t n) {
        finish();
        stored += n;
        return stored < height;
    }
};

}  // namespace

void decode_rle(pc::FileStream* f, bool four_bit, uint32_t left, int16_t w, uint32_t top, int16_t rows, RleRowSink sink) {
    if (w < 1 || rows < 1) return;
    if (w > static_cast<int16_t>(max_linear_pixels)) w = max_linear_pixels;
    pc::stream_seek(f, static_cast<int32_t>(bmp_header().bfOffBits));
    Input in{f, 0, 0, false};
    Row row{static_cast<uint32_t>(bmp_header().biHeight), left, top, w, rows, sink, 0, 0, false};
    for (int16_t i = 0; i < w; ++i) rle_row()[i] = 0;
    for (;;) {
        uint8_t n = in.next(), c = in.next();
        if (in.ended) break;
        if (n > 0) {
            for (uint8_t i = 0; i < n; ++i) row.put(four_bit ? static_cast<uint8_t>(i & 1 ? c & 15 : c >> 4) : c);
            continue;
        }
        if (c == 0) {
            row.x = 0;
            if (!row.up(1)) return;
        } else if (c == 1) {
            break;
        } else if (c == 2) {
            uint8_t dx = in.next(), dy = in.next();
            if (in.ended) break;
            row.x += dx;
            if (dy && !row.up(dy)) return;
        } else {
            uint8_t b = 0;
            for (uint8_t i = 0; i < c; ++i) {
                if (!four_bit) row.put(in.next());
                else if (i & 1) row.put(b & 15);
                else b = in.next(), row.put(static_cast<uint8_t>(b >> 4));
            }
            uint16_t bytes = four_bit ? static_cast<uint16_t>((c + 1) / 2) : c;
            if (bytes & 1) in.next();
            if (in.ended) break;
        }
    }
    row.finish();
}

}  // namespace vuex
