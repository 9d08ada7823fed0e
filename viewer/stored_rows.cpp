#include "viewer/stored_rows.h"

#include "viewer/buffers.h"
#include "viewer/header.h"
#include "viewer/layout.h"
#include "viewer/view.h"

namespace vuex {

namespace {

constexpr uint16_t whole_rows_up_to = 8192;

// The file position of the drawn bytes of screen row y; -1 beyond any file.
int32_t position_of(const StoredRows& r, int16_t y) {
    int32_t row = stored_row_position(bmp_header(), r.length, static_cast<int32_t>(view().y) + y);
    if (row < 0 || r.skip > static_cast<uint32_t>(0x7FFFFFFF - row)) return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(row) + r.skip);
}

// Reads `wanted` bytes at `position` to input offset `at`; the bytes the
// file does not give become 0.  False when it gave fewer.
bool read_bytes(pc::FileStream* f, int32_t position, uint16_t at, uint16_t wanted, uint16_t& got) {
    got = 0;
    if (position >= 0 && pc::stream_seek(f, position) == 0) got = pc::stream_read_far(f, input_at(at), wanted);
    if (got == wanted) return true;
    pc::FarPtr p = input_at(at);
    for (uint16_t i = got; i < wanted; ++i) pc::poke8(p.seg, static_cast<uint16_t>(p.off + i), 0);
    return false;
}

}  // namespace

StoredRows stored_rows(int16_t top, int16_t rows, uint16_t need, uint32_t skip) {
    StoredRows r{};
    r.length = stored_row_length(bmp_header());
    r.skip = skip;
    r.need = need;
    r.step = is_top_down(bmp_header()) ? 1 : -1;
    r.left = rows < 0 ? 0 : rows;
    r.next_y = r.step < 0 ? static_cast<int16_t>(top + r.left - 1) : top;
    // Rows of up to 8 KB are read whole, many to a DOS read, even when
    // only a strip of them is drawn: the file stream would fetch its 4 KB
    // around each row's part anyway, with more calls.
    r.parts = r.length > static_cast<int32_t>(input_buffer_size) ||
              (r.length > static_cast<int32_t>(whole_rows_up_to) && 2 * static_cast<int32_t>(need) < r.length);
    r.stride = r.parts ? need : static_cast<uint16_t>(r.length);
    r.first = r.parts ? 0 : static_cast<uint16_t>(skip);
    return r;
}

uint16_t read_stored_rows(pc::FileStream* f, StoredRows& r) {
    if (r.left <= 0 || r.ended || r.need == 0) return 0;
    uint16_t rows = static_cast<uint16_t>(input_buffer_size / r.stride);
    if (rows > r.left) rows = static_cast<uint16_t>(r.left);
    uint16_t got;
    if (r.parts) {
        // Row by row, each row's drawn bytes after the last one's.
        for (uint16_t i = 0; i < rows; ++i) {
            int16_t y = static_cast<int16_t>(r.next_y + r.step * static_cast<int16_t>(i));
            if (!read_bytes(f, position_of(r, y), static_cast<uint16_t>(i * r.stride), r.need, got)) {
                r.ended = true;
                rows = static_cast<uint16_t>(got ? i + 1 : i);
                break;
            }
        }
        if (rows == 0) return 0;
    } else {
        // Bytes read beyond a short row of 4 bytes or less (a narrow
        // image): `need` may exceed the stored length of such a row only
        // by padding.
        int32_t position = stored_row_position(bmp_header(), r.length, static_cast<int32_t>(view().y) + r.next_y);
        uint16_t wanted = static_cast<uint16_t>(rows == 1 ? r.skip + r.need : rows * r.stride);
        if (!read_bytes(f, position, 0, wanted, got)) {
            r.ended = true;
            rows = static_cast<uint16_t>((got + r.stride - 1) / r.stride);
            if (rows == 0) return 0;
        }
    }
    r.left = static_cast<int16_t>(r.left - rows);
    r.next_y = static_cast<int16_t>(r.next_y + r.step * static_cast<int16_t>(rows));
    return rows;
}

}  // namespace vuex
