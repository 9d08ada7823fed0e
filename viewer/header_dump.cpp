// The dump: every header field but the reserved words, then the colour
// table entries that biClrUsed announces, at most 2^bits (none for the
// direct-colour bit counts).
#include "platform/console.h"
#include "viewer/header.h"

namespace vuex {

uint16_t dump_header() {
    const BmpHeader& h = bmp_header();
    // 32-bit fields print as signed longs, 16-bit fields as signed ints.
    pc::console_printf(
        "*  Mark     :<<%2.2s>> \n*  FileSize : %ld \n*  ImageOff : %ld \n*  HeadSize : %ld \n"
        "*  Width    : %ld \n*  Height   : %ld \n*  Planes   : %d  \n*  BitCount : %d  \n"
        "*  Compress : %ld \n*  SizeImag : %ld \n*  XpelsMet : %ld \n*  YpelsMet : %ld \n"
        "*  ClrUsed  : %ld \n*  ClrImpo  : %ld \n",
        reinterpret_cast<const char*>(&h), static_cast<long>(static_cast<int32_t>(h.bfSize)),
        static_cast<long>(static_cast<int32_t>(h.bfOffBits)), static_cast<long>(static_cast<int32_t>(h.biSize)),
        static_cast<long>(h.biWidth), static_cast<long>(h.biHeight), static_cast<int>(static_cast<int16_t>(h.biPlanes)),
        static_cast<int>(static_cast<int16_t>(h.biBitCount)),
        static_cast<long>(static_cast<int32_t>(h.biCompression)),
        static_cast<long>(static_cast<int32_t>(h.biSizeImage)), static_cast<long>(h.biXPelsPerMeter),
        static_cast<long>(h.biYPelsPerMeter), static_cast<long>(static_cast<int32_t>(h.biClrUsed)),
        static_cast<long>(static_cast<int32_t>(h.biClrImportant)));
    pc::console_line("* Color Map  Bl - Gr - Rd - xx");
    int entries = static_cast<int16_t>(h.biClrUsed & 0xFFFF);
    int full = h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
    if (entries > full) entries = full;
    for (int i = 0; i < entries; ++i) {
        const uint8_t* e = colour_table() + 4 * i;
        pc::console_printf("*       %3d: %3d- %3d- %3d- %3d \n", i, e[0], e[1], e[2], e[3]);
    }
    return 0;
}

}  // namespace vuex
