// The header of the BMP file being viewed: one record for the whole run,
// read once by read_header and left unchanged afterwards.
#pragma once
#include <stdint.h>

#include "common/bmp_header.h"
#include "platform/pc.h"

namespace vuex {

// Static storage: all zero until the file is read.
PC_PROGRAM_BUFFER(BmpHeader, header_record, 1)
inline BmpHeader& bmp_header() { return *header_record(); }

// Reads the first 118 bytes of the file into bmp_header and checks them.
// 0: accepted.  1: the file cannot be opened or is not a 2- or 16-colour
// uncompressed BMP; the message has been printed.
uint16_t read_header(const char* file_name);

// True when the record passes the four acceptance conditions.
bool header_is_supported(const BmpHeader& h);

// Prints the header fields and the colour table; returns 0.
uint16_t dump_header();

// Printed when a file cannot be opened, with the file name.
extern const char open_error_format[];

}  // namespace vuex
