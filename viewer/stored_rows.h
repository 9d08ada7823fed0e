// Reading an image's stored rows into the input buffer, in the order the
// file holds them: bottom screen row first for a bottom-up file, top row
// first for a top-down one.  Screen row y shows picture row view().y + y;
// of each row, `need` bytes from byte `skip` on are drawn.  As many whole
// rows as the buffer holds are read with one DOS read; when a row is
// longer than 8 KB and less than half of it is drawn, or longer than the
// buffer, only the drawn bytes of each row are read (one read a row,
// through the stream's buffer).  A file that ends early gives its last rows short, the missing
// bytes 0, and no rows after them.
#pragma once
#include <stdint.h>

#include "platform/file_stream.h"

namespace vuex {

struct StoredRows {
    int32_t length;          // one stored row in the file
    uint32_t skip;           // bytes of a row before the drawn ones
    uint16_t need;           // bytes of a row that are drawn
    int16_t next_y;          // screen row of the next stored row read
    int16_t step;            // -1 bottom-up, +1 top-down
    int16_t left;            // rows still to read
    uint16_t first;          // input offset of the first row's drawn bytes
    uint16_t stride;         // of the rows in the input buffer
    bool parts;              // only the drawn bytes of each row are read
    bool ended;              // the file ended
};

// For `rows` screen rows from row `top` on.
StoredRows stored_rows(int16_t top, int16_t rows, uint16_t need, uint32_t skip);

// Reads the next block: its rows' drawn bytes are at input offsets first,
// first + stride, ...; returns how many rows (0 when all are read or the
// file has ended).
uint16_t read_stored_rows(pc::FileStream* f, StoredRows& r);

}  // namespace vuex
