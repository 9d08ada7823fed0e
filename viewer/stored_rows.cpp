/*
 * Turns a row count into a cursor that walks the file's stored rows block by block. stored_rows
 * sets the cursor up, and each read_stored_rows call seeks afresh from next_y, fills the shared
 * input buffer and moves the cursor on. A block must be used before the next call overwrites it.
 */
#include "viewer/stored_rows.h"

#include "viewer/buffers.h"
#include "viewer/header.h"
#include "viewer/layout.h"

namespace vuex {

StoredRows stored_rows(int16_t rows, uint16_t need) {
    StoredRows r{};
    r.length = stored_row_length(bmp_header());
    r.need = need;
    r.step = is_top_down(bmp_header()) ? 1 : -1;
    // Bottom-up, 200 rows start at next_y 199 and count down to 0.
    r.next_y = r.step < 0 ? static_cast<int16_t>(rows - 1) : 0;
    r.left = rows < 0 ? 0 : rows;
    return r;
}

uint16_t read_stored_rows(pc::FileStream* f, StoredRows& r) {
    if (r.left <= 0 || r.ended || r.need == 0) return 0;
    int32_t position = stored_row_position(bmp_header(), r.length, r.next_y);
    uint16_t rows = 1;
    if (r.length > static_cast<int32_t>(input_buffer_size)) {
        // Only the drawn bytes are loaded, so the stride is need, not the stored length.
        r.stride = r.need;
    } else {
        r.stride = static_cast<uint16_t>(r.length);
        rows = static_cast<uint16_t>(input_buffer_size / r.stride);
        if (rows > r.left) rows = static_cast<uint16_t>(r.left);
    }
    // Bytes read beyond a short row of 4 bytes or less (a narrow image):
    // `need` may exceed the stored length of such a row only by padding.
    uint16_t wanted = static_cast<uint16_t>(rows == 1 ? r.need : rows * r.stride);
    uint16_t got = 0;
    if (position >= 0 && pc::stream_seek(f, position) == 0) got = pc::stream_read_far(f, input_at(0), wanted);
    if (got < wanted) {
        r.ended = true;
        pc::FarPtr p = input_at(0);
        for (uint16_t i = got; i < wanted; ++i) pc::poke8(p.seg, static_cast<uint16_t>(p.off + i), 0);
        // Rounds up to keep a partly read row: 250 bytes at stride 100 give 3 rows, the last
        // zero-filled from byte 50. A failed seek leaves got at 0 and gives none.
        rows = static_cast<uint16_t>((got + r.stride - 1) / r.stride);
        if (rows == 0) return 0;
    }
    r.left = static_cast<int16_t>(r.left - rows);
    r.next_y = static_cast<int16_t>(r.next_y + r.step * static_cast<int16_t>(rows));
    return rows;
}

}  // namespace vuex
