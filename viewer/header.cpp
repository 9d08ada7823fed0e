#include "viewer/header.h"

#include "platform/console.h"
#include "platform/file_stream.h"
#include "viewer/layout.h"

namespace vuex {

const char open_error_format[] = "\a* <<%s>> file open error!! \n";

namespace {

// The info headers that begin with the 40-byte Windows fields (width,
// height, planes, bit count, compression, ...): 40, 52, 56, 64 (OS/2 2.x),
// 108 (V4) and 124 (V5) bytes.  The 12-byte OS/2 1.x header lays out
// 16-bit fields instead and is not read.
constexpr uint32_t smallest_info_header = 40;

// Longer info headers put the colour table behind them, at 14 + biSize:
// the record's table is loaded from there (the entries that lie before
// the image data; the rest stay zero).  A 40-byte header's table is the
// record's own bytes 54 to 117.
void read_colour_table(pc::FileStream* f, BmpHeader& h) {
    if (h.biSize == smallest_info_header) return;
    uint8_t* table = &h.colour_table[0][0];
    for (uint16_t i = 0; i < sizeof h.colour_table; ++i) table[i] = 0;
    uint16_t entries = colour_entries_in_file(h);
    if (entries == 0) return;
    if (pc::stream_seek(f, static_cast<int32_t>(file_header_size + h.biSize)) != 0) return;
    pc::stream_read(f, table, static_cast<uint16_t>(entries * sizeof h.colour_table[0]));
}

// True when the file holds every stored row: a truncated file would show
// rows that are not in it.
bool image_is_complete(pc::FileStream* f, const BmpHeader& h) {
    int32_t end;
    if (!image_end(h, end)) return false;
    if (end <= static_cast<int32_t>(h.bfOffBits)) return true;
    uint8_t last;
    return pc::stream_seek(f, end - 1) == 0 && pc::stream_read(f, &last, 1) == 1;
}

}  // namespace

bool header_is_supported(const BmpHeader& h) {
    // 1, 2 or 4 bits a pixel, uncompressed; a full colour table for the
    // bit count must fit inside bfSize: 54 + 4 * 2^bits, 62, 70 or 118.
    uint16_t bits = h.biBitCount;
    return h.bfType == bmp_type_bm && (bits == 1 || bits == 2 || bits == 4) &&
           h.bfSize >= 54u + (4u << bits) && h.biCompression == 0 && h.biSize >= smallest_info_header &&
           h.biWidth > 0 && h.biHeight != 0;
}

uint16_t read_header(const char* file_name) {
    pc::FileStream* f = pc::stream_open(file_name);
    if (!f) {
        pc::console_printf(open_error_format, file_name);
        return 1;
    }
    // A short file fills the record only as far as it reaches; the rest
    // keeps the zeros of static storage.
    BmpHeader& h = bmp_header();
    pc::stream_read(f, &h, sizeof(BmpHeader));
    bool supported = header_is_supported(h);
    if (supported) {
        read_colour_table(f, h);
        supported = image_is_complete(f, h);
    }
    pc::stream_close(f);
    if (!supported) {
        pc::console_line("\a* Not Sopported File Format !! ");
        return 1;
    }
    return 0;
}

}  // namespace vuex
