#include "viewer/header.h"

#include "platform/console.h"
#include "platform/file_stream.h"
#include "viewer/layout.h"

namespace vuex {

const char open_error_format[] = "\a* <<%s>> file open error!! \n";

namespace {

constexpr uint32_t bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }

// The 12-byte core header holds 16-bit width, height, planes and bit
// count at offsets 18 to 25; its colour table (from offset 26) is read
// apart, so the Windows fields from 30 on become 0.
void widen_core_header(BmpHeader& h) {
    auto bytes = reinterpret_cast<uint8_t*>(&h);
    uint16_t width = le16(bytes + 18), height = le16(bytes + 20), planes = le16(bytes + 22), bits = le16(bytes + 24);
    for (uint16_t i = 18; i < bmp_colour_table_offset; ++i) bytes[i] = 0;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = planes;
    h.biBitCount = bits;
}

// The table at 14 + biSize: the entries that lie before the image data,
// at most 2^bits (256), and for a Windows header at most biClrUsed when
// that is set.
void read_colour_table(pc::FileStream* f, const BmpHeader& h) {
    uint8_t* table = colour_table();
    uint16_t entries = colour_entries_in_file(h);
    uint16_t entry_size = h.biSize == core_header_size ? 3 : 4;
    if (h.biSize != core_header_size && h.biClrUsed != 0 && h.biClrUsed < entries)
        entries = static_cast<uint16_t>(h.biClrUsed);
    if (entries == 0 || pc::stream_seek(f, static_cast<int32_t>(file_header_size + h.biSize)) != 0) return;
    uint16_t got = pc::stream_read(f, table, static_cast<uint16_t>(entries * entry_size));
    if (entry_size == 3) {
        // Spread to 4 bytes an entry, from the last one down.
        for (uint16_t i = entries; i-- > 0;) {
            for (int c = 2; c >= 0; --c) table[4 * i + c] = table[3 * i + c];
            table[4 * i + 3] = 0;
        }
    }
    // Entries past the end of a short file stay black.
    for (uint16_t i = static_cast<uint16_t>(got / entry_size * 4); i < max_colours * 4; ++i) table[i] = 0;
}

void set_format(const BmpHeader& h) {
    ImageFormat& f = image_format();
    f.coding = h.biBitCount > 8 ? Coding::direct
               : h.biCompression == bi_rle4 ? Coding::rle4
               : h.biCompression == bi_rle8 ? Coding::rle8
                                            : Coding::indexed;
    if (h.biBitCount == 16) f.masks[0] = 0x7C00, f.masks[1] = 0x03E0, f.masks[2] = 0x001F;
    else f.masks[0] = 0xFF0000, f.masks[1] = 0x00FF00, f.masks[2] = 0x0000FF;
    if (h.biCompression == bi_bitfields) {
        // Inside a longer header or right behind the 40-byte one: at file
        // offsets 54, 58 and 62 either way.
        const uint8_t* at = &h.colour_table[0][0];
        for (int i = 0; i < 3; ++i) f.masks[i] = le32(at + 4 * i);
    }
}

}  // namespace

bool header_is_supported(const BmpHeader& h) {
    if (h.bfType != bmp_type_bm) return false;
    bool core = h.biSize == core_header_size;
    if (!core && (h.biSize < info_header_size || h.biSize > 124)) return false;
    if (h.biWidth < 1 || h.biHeight == 0) return false;
    uint32_t c = h.biCompression;
    switch (h.biBitCount) {
    case 1:
    case 2:
    case 4:
        // A full colour table for the bit count must fit inside bfSize:
        // 54 + 4 * 2^bits, 62, 70 or 118.
        if (!core && h.bfSize < 54u + (4u << h.biBitCount)) return false;
        if (c == bi_rle4 && h.biBitCount == 4) break;
        return c == bi_rgb;
    case 8:
        if (c == bi_rle8) break;
        return c == bi_rgb;
    case 24: return c == bi_rgb;
    case 16:
    case 32: return !core && (c == bi_rgb || c == bi_bitfields);
    default: return false;
    }
    // Run-length encoded images are stored bottom-up only.
    return h.biHeight > 0;
}

uint16_t read_header(const char* file_name) {
    pc::FileStream* f = pc::stream_open(file_name);
    if (!f) return header_open_error;
    // A short file fills the record only as far as it reaches; the rest
    // keeps the zeros of static storage.
    BmpHeader& h = bmp_header();
    pc::stream_read(f, &h, sizeof(BmpHeader));
    if (h.biSize == core_header_size) widen_core_header(h);
    bool supported = header_is_supported(h);
    if (supported) {
        set_format(h);
        if (h.biBitCount <= 8) read_colour_table(f, h);
    }
    pc::stream_close(f);
    return supported ? 0 : header_unsupported;
}

void print_header_error(uint16_t error, const char* file_name) {
    if (error == header_open_error) pc::console_printf(open_error_format, file_name);
    else pc::console_line("\a* Not Sopported File Format !! ");
}

}  // namespace vuex
