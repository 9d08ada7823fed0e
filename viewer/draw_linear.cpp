// 8-bit, RLE8 and direct-colour images on the linear screens, and 1-, 2-
// and 4-bit ones (RLE4 too) on a VESA 256-colour screen, each index a byte.
#include "viewer/buffers.h"
#include "viewer/display.h"
#include "viewer/dither.h"
#include "viewer/header.h"
#include "viewer/layout.h"
#include "viewer/linear_screen.h"
#include "viewer/pixel_format.h"
#include "viewer/rle.h"
#include "viewer/screen.h"
#include "viewer/stored_rows.h"
#include "viewer/view.h"

namespace vuex {

namespace {

// One stored row and its screen pixels, for the per-pixel conversion.
uint8_t* stored_row() { return row_scratch(); }
uint8_t* converted_row() { return row_scratch() + screen_row_size + 4; }
// How the picture's direct-colour rows reach the screen (begin_linear_picture).
PC_PROGRAM_BUFFER(Conversion, picture_conversion, 1)
// The region an RLE row sink draws in.
PC_PROGRAM_BUFFER(Region, rle_region, 1)

void rle8_row(int16_t y, const uint8_t* pixels, int16_t w) {
    const Region& r = *rle_region();
    put_row(static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y + y), pc::far_of(pixels), static_cast<uint16_t>(w));
}

// Each stored row through `conversion` to its screen row.
void draw_stored_rows(pc::FileStream* f, const Region& region, uint16_t source_bytes, Conversion conversion) {
    const Screen& s = screen();
    int16_t w = region.w;
    uint16_t x = static_cast<uint16_t>(region.x);
    uint16_t out_bytes = static_cast<uint16_t>(w * s.pixel_bytes);
    uint32_t column = view().x + x;
    StoredRows r = stored_rows(region.y, region.h, static_cast<uint16_t>(w * source_bytes), column * source_bytes);
    for (;;) {
        int16_t y = r.next_y;
        uint16_t rows = read_stored_rows(f, r);
        if (rows == 0) break;
        // Whole blocks where no pixel is converted alone.
        if (conversion == Conversion::none) {
            put_rows(x, static_cast<uint16_t>(y), r.step, input_at(r.first), r.stride, rows, static_cast<uint16_t>(w));
            continue;
        }
        if (conversion == Conversion::bgr_to_xrgb) {
            put_bgr_rows(x, static_cast<uint16_t>(y), r.step, input_at(r.first), r.stride, rows, static_cast<uint16_t>(w));
            continue;
        }
        // The dither's matrix follows the picture's rows, so that a row
        // drawn after a pan matches the rows moved beside it.
        uint16_t phase = static_cast<uint16_t>(view().y);
        if (conversion == Conversion::dither_rows) {
            for (uint16_t i = 0; i < rows; ++i, y = static_cast<int16_t>(y + r.step)) {
                dither_row(input_at(static_cast<uint16_t>(r.first + i * r.stride)), static_cast<uint16_t>(w),
                           static_cast<uint8_t>(source_bytes), pc::far_of(converted_row()),
                           static_cast<uint16_t>(y + phase));
                put_row(x, static_cast<uint16_t>(y), pc::far_of(converted_row()), static_cast<uint16_t>(w));
            }
            continue;
        }
        for (uint16_t i = 0; i < rows; ++i, y = static_cast<int16_t>(y + r.step)) {
            pc::FarPtr row = input_at(static_cast<uint16_t>(r.first + i * r.stride));
            pc::far_copy(pc::far_of(stored_row()), row, r.need);
            convert_pixels(stored_row(), static_cast<uint16_t>(w), converted_row());
            if (s.kind == ScreenKind::direct) {
                put_row(x, static_cast<uint16_t>(y), pc::far_of(converted_row()), out_bytes);
                continue;
            }
            // Blue, green, red, dithered into the stored row's place.
            dither_row(pc::far_of(converted_row()), static_cast<uint16_t>(w), 3, pc::far_of(stored_row()),
                       static_cast<uint16_t>(y + phase));
            put_row(x, static_cast<uint16_t>(y), pc::far_of(stored_row()), out_bytes);
        }
    }
}

// 1, 2 or 4 bits a pixel, the leftmost in the high bits, to an index a byte.
void draw_packed_rows(pc::FileStream* f, const Region& region, uint16_t bits) {
    uint16_t w = static_cast<uint16_t>(region.w), x = static_cast<uint16_t>(region.x);
    uint16_t per_byte = static_cast<uint16_t>(8 / bits);
    uint16_t need = static_cast<uint16_t>((w + per_byte - 1) / per_byte);
    uint32_t column = view().x + x;   // a multiple of 8: a whole byte
    StoredRows r = stored_rows(region.y, region.h, need, column / per_byte);
    uint8_t mask = static_cast<uint8_t>((1u << bits) - 1);
    for (;;) {
        int16_t y = r.next_y;
        uint16_t rows = read_stored_rows(f, r);
        if (rows == 0) break;
        for (uint16_t i = 0; i < rows; ++i, y = static_cast<int16_t>(y + r.step)) {
            pc::far_copy(pc::far_of(stored_row()), input_at(static_cast<uint16_t>(r.first + i * r.stride)), need);
            const uint8_t* in = stored_row();
            uint8_t* out = converted_row();
            for (uint16_t k = 0; k < w; ++k) {
                uint16_t shift = static_cast<uint16_t>(8 - bits * (k % per_byte + 1));
                out[k] = static_cast<uint8_t>(in[k / per_byte] >> shift & mask);
            }
            put_row(x, static_cast<uint16_t>(y), pc::far_of(converted_row()), w);
        }
    }
}

}  // namespace

void begin_linear_picture() {
    const Screen& s = screen();
    begin_linear_screen();
    if (s.kind == ScreenKind::indexed) {
        if (s.dithered) load_cube_dac();
        else load_table_dac();
    }
    if (bmp_header().biBitCount > 8) *picture_conversion() = prepare_conversion();
}

void draw_linear(pc::FileStream* f, const Region& region) {
    const BmpHeader& h = bmp_header();
    if (region.w < 1 || region.h < 1) return;
    Coding coding = image_format().coding;
    if (coding == Coding::rle8 || coding == Coding::rle4) {
        *rle_region() = region;
        decode_rle(f, coding == Coding::rle4, view().x + static_cast<uint32_t>(region.x), region.w,
                   view().y + static_cast<uint32_t>(region.y), region.h, rle8_row);
    } else if (h.biBitCount == 8) {
        draw_stored_rows(f, region, 1, Conversion::none);
    } else if (h.biBitCount < 8) {
        draw_packed_rows(f, region, h.biBitCount);
    } else {
        draw_stored_rows(f, region, static_cast<uint16_t>(h.biBitCount / 8), *picture_conversion());
    }
}

}  // namespace vuex
