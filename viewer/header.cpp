#include "viewer/header.h"

#include "platform/console.h"
#include "platform/file_stream.h"

namespace vuex {

const char open_error_format[] = "\a* <<%s>> file open error!! \n";

bool header_is_supported(const BmpHeader& h) {
    // A full colour table for the bit count must fit inside bfSize:
    // 54 + 4 * 2^bits, from 58 bytes (0 bits) to 118 bytes (4 bits).
    return h.bfType == bmp_type_bm && h.biBitCount <= 4 &&
           h.bfSize >= 54u + (4u << h.biBitCount) && h.biCompression == 0;
}

uint16_t read_header(const char* file_name) {
    pc::FileStream* f = pc::stream_open(file_name);
    if (!f) {
        pc::console_printf(open_error_format, file_name);
        return 1;
    }
    // A short file fills the record only as far as it reaches; the rest
    // keeps the zeros of static storage.
    pc::stream_read(f, &bmp_header(), sizeof(BmpHeader));
    pc::stream_close(f);
    if (!header_is_supported(bmp_header())) {
        pc::console_line("\a* Not Sopported File Format !! ");
        return 1;
    }
    return 0;
}

}  // namespace vuex
