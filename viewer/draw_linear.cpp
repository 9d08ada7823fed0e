// 8-bit, RLE8 and direct-colour images on the linear screens.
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

namespace vuex {

namespace {

// One stored row and its screen pixels, for the per-pixel conversion.
PC_PROGRAM_BUFFER(uint8_t, stored_row, screen_row_size + 4)
PC_PROGRAM_BUFFER(uint8_t, converted_row, screen_row_size)

void rle8_row(int16_t y, const uint8_t* pixels, int16_t w) { put_row(static_cast<uint16_t>(y), pc::far_of(pixels), static_cast<uint16_t>(w)); }

// Each stored row through `conversion` to its screen row.
void draw_stored_rows(pc::FileStream* f, int16_t w, int16_t h, uint16_t source_bytes, Conversion conversion) {
    const Screen& s = screen();
    uint16_t out_bytes = static_cast<uint16_t>(w * s.pixel_bytes);
    // Only the drawn width is asked of each row: 640 pixels of 3 bytes need 1920 bytes, however
    // wide the image is.
    StoredRows r = stored_rows(h, static_cast<uint16_t>(w * source_bytes));
    for (;;) {
        // Taken before the read, because r is the running state and this block's first row is
        // needed afterwards.
        int16_t y = r.next_y;
        uint16_t rows = read_stored_rows(f, r);
        if (rows == 0) break;
        // Whole blocks where no pixel is converted alone.
        if (conversion == Conversion::none) {
            put_rows(static_cast<uint16_t>(y), r.step, input_at(0), r.stride, rows, static_cast<uint16_t>(w));
            continue;
        }
        if (conversion == Conversion::bgr_to_xrgb) {
            put_bgr_rows(static_cast<uint16_t>(y), r.step, input_at(0), r.stride, rows, static_cast<uint16_t>(w));
            continue;
        }
        if (conversion == Conversion::dither_rows) {
            // y follows r.step, so it is the true screen row in either storage order. The matrix
            // row comes from y, which keeps the pattern continuous across blocks: rows 479 and 478
            // use matrix rows 3 and 2.
            for (uint16_t i = 0; i < rows; ++i, y = static_cast<int16_t>(y + r.step)) {
                dither_row(input_at(static_cast<uint16_t>(i * r.stride)), static_cast<uint16_t>(w),
                           static_cast<uint8_t>(source_bytes), pc::far_of(converted_row()), static_cast<uint16_t>(y));
                // Dithering leaves one index byte per pixel, so w is also the byte count.
                put_row(static_cast<uint16_t>(y), pc::far_of(converted_row()), static_cast<uint16_t>(w));
            }
            continue;
        }
        for (uint16_t i = 0; i < rows; ++i, y = static_cast<int16_t>(y + r.step)) {
            pc::FarPtr row = input_at(static_cast<uint16_t>(i * r.stride));
            // convert_pixels takes plain pointers, so the row is first brought from the far input
            // buffer into the program's own storage.
            pc::far_copy(pc::far_of(stored_row()), row, r.need);
            convert_pixels(stored_row(), static_cast<uint16_t>(w), converted_row());
            if (s.kind == ScreenKind::direct) {
                put_row(static_cast<uint16_t>(y), pc::far_of(converted_row()), out_bytes);
                continue;
            }
            // Blue, green, red, dithered into the stored row's place.
            dither_row(pc::far_of(converted_row()), static_cast<uint16_t>(w), 3, pc::far_of(stored_row()),
                       static_cast<uint16_t>(y));
            // The stored pixels are no longer needed once converted, and the next pass copies a
            // new row over these indices.
            put_row(static_cast<uint16_t>(y), pc::far_of(stored_row()), out_bytes);
        }
    }
}

}  // namespace

// Clips the image to the screen, loads the DAC where pixels are indices, then picks the row
// source: the run-length decoder, which calls rle8_row, or draw_stored_rows.
void draw_linear(pc::FileStream* f) {
    const Screen& s = screen();
    const BmpHeader& h = bmp_header();
    uint32_t width = static_cast<uint32_t>(h.biWidth), rows = image_rows(h);
    // Compared in 32 bits before narrowing: a width of 70000 on a 640-pixel screen gives 640,
    // whereas narrowing first would give 4464.
    int16_t w = static_cast<int16_t>(width < s.width ? width : s.width);
    int16_t hh = static_cast<int16_t>(rows < s.height ? rows : s.height);
    begin_linear_screen();
    if (s.kind == ScreenKind::indexed) {
        // Dithered pixels are cube indices and need the cube's colours; other indexed pixels refer
        // to the file's colour table.
        if (s.dithered) load_cube_dac();
        else load_table_dac();
    }
    // Tested before the bit count, since an RLE8 image also has 8 bits but its data is codes
    // rather than plain rows.
    if (image_format().coding == Coding::rle8) {
        decode_rle(f, false, w, hh, rle8_row);
    } else if (h.biBitCount == 8) {
        draw_stored_rows(f, w, hh, 1, Conversion::none);
    } else {
        Conversion c = prepare_conversion();
        // Bit counts of 16, 24 and 32 give 2, 3 and 4 source bytes per pixel.
        draw_stored_rows(f, w, hh, static_cast<uint16_t>(h.biBitCount / 8), c);
    }
}

}  // namespace vuex
