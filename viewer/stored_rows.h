// Reading an image's stored rows into the input buffer, in the order the
// file holds them: bottom screen row first for a bottom-up file, top row
// first for a top-down one.  As many whole rows as the buffer holds are
// read with one DOS read; a row longer than the buffer is read alone, and
// only the bytes drawn of it.  A file that ends early gives its last rows
// short, the missing bytes 0, and no rows after them.
#pragma once
#include <stdint.h>

#include "platform/file_stream.h"

namespace vuex {

struct StoredRows {
    int32_t length;          // one stored row in the file
    uint16_t need;           // bytes of a row that are drawn
    int16_t next_y;          // screen row of the next stored row read
    int16_t step;            // -1 bottom-up, +1 top-down
    int16_t left;            // rows still to read
    uint16_t stride;         // of the rows in the input buffer
    bool ended;              // the file ended
};

// For `rows` screen rows of `need` bytes each.
StoredRows stored_rows(int16_t rows, uint16_t need);

// Reads the next block: its rows are at input offsets 0, stride, ...;
// returns how many (0 when all are read or the file has ended).
uint16_t read_stored_rows(pc::FileStream* f, StoredRows& r);

}  // namespace vuex
