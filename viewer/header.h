// The header of the BMP file being viewed: one record for the whole run,
// read once by read_header and left unchanged afterwards.  It holds the
// file's first 118 bytes, with the colour table in its last 64 (for an
// info header longer than 40 bytes, the table read from behind it).
#pragma once
#include <stdint.h>

#include "common/bmp_header.h"
#include "platform/pc.h"

namespace vuex {

// Static storage: all zero until the file is read.
PC_PROGRAM_BUFFER(BmpHeader, header_record, 1)
inline BmpHeader& bmp_header() { return *header_record(); }

// Reads the first 118 bytes of the file into bmp_header and checks them;
// a file with a longer info header gets its colour table from behind that
// header.  0: accepted.  1: the file cannot be opened, is not an
// uncompressed BMP of 1, 2 or 4 bits a pixel with a positive width and a
// height other than 0, or ends before its last stored row; the message
// has been printed.
uint16_t read_header(const char* file_name);

// True when the record's fields pass the acceptance conditions.
bool header_is_supported(const BmpHeader& h);

// Prints the header fields and the colour table; returns 0.
uint16_t dump_header();

// Printed when a file cannot be opened, with the file name.
extern const char open_error_format[];

}  // namespace vuex
