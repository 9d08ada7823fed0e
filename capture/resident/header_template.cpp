#include "capture/resident/header_template.h"

extern "C" const BmpHeader capture_header_template = {
    bmp_type_bm,        // bfType "BM"
    0,                  // bfSize
    0, 0,               // bfReserved1, bfReserved2
    bmp_header_size,    // bfOffBits: the rows follow the header
    40,                 // biSize
    640, 480,           // biWidth, biHeight
    1, 4,               // biPlanes, biBitCount
    0,                  // biCompression: none
    0,                  // biSizeImage
    2835, 2835,         // biXPelsPerMeter, biYPelsPerMeter (72 dpi)
    16, 16,             // biClrUsed, biClrImportant
    {},                 // colour table
};
