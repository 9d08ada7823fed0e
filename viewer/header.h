// The header of the BMP file being viewed: one record for the whole run,
// read once by read_header and left unchanged afterwards.  It holds the
// file's first 118 bytes; an OS/2 1.x core header (12 bytes, 16-bit
// fields) is widened into the Windows fields, the others left 0.  Beside
// it, what the header says about the pixels (image_format) and the colour
// table of up to 256 entries, read from 14 + biSize.
#pragma once
#include <stdint.h>

#include "common/bmp_header.h"
#include "platform/pc.h"

namespace vuex {

// Static storage: all zero until the file is read.
PC_PROGRAM_BUFFER(BmpHeader, header_record, 1)
inline BmpHeader& bmp_header() { return *header_record(); }

// How the pixels are stored.
enum class Coding : uint8_t {
    indexed,   // 1, 2, 4 or 8 bits: colour-table indices
    rle4,      // run-length encoded 4-bit indices
    rle8,      // run-length encoded 8-bit indices
    direct,    // 16, 24 or 32 bits: red, green and blue in the pixel
};

struct ImageFormat {
    Coding coding;
    // Direct colour: where red, green and blue lie in a 16- or 32-bit
    // pixel (24-bit pixels are blue, green, red bytes).
    uint32_t masks[3];
};
PC_PROGRAM_BUFFER(ImageFormat, image_format_record, 1)
inline ImageFormat& image_format() { return *image_format_record(); }

// The colour table: 256 entries of blue, green, red, reserved (OS/2's
// 3-byte entries with a reserved 0).  Entries the file does not hold, and
// those past biClrUsed, are 0: an index past the table shows black.
constexpr uint16_t max_colours = 256;
PC_PROGRAM_BUFFER(uint8_t, colour_table, max_colours * 4)

// The OS/2 1.x core header's size, and the size of the Windows fields.
constexpr uint32_t core_header_size = 12;
constexpr uint32_t info_header_size = 40;

// Reads the header into bmp_header and checks it; for an accepted file
// fills image_format and the colour table.  0: accepted, else one of the
// errors below (nothing printed).
constexpr uint16_t header_open_error = 1;    // the file cannot be opened
constexpr uint16_t header_unsupported = 2;   // not a file VUEX shows
uint16_t read_header(const char* file_name);

// The error's message on standard output: the open error names the file.
void print_header_error(uint16_t error, const char* file_name);

// True when the record's fields (a core header already widened) pass the
// acceptance conditions.
bool header_is_supported(const BmpHeader& h);

// Prints the header fields and the colour table; returns 0.
uint16_t dump_header();

// Printed when a file cannot be opened, with the file name.
extern const char open_error_format[];

}  // namespace vuex
