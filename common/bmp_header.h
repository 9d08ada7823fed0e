// The 118-byte header of a 16-colour BMP file: file header, info header and
// a colour table of 16 entries, little-endian, no gaps.  VSNAP writes this
// one variant; VUEX reads any file's first 118 bytes into it.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct __attribute__((packed)) BmpHeader {
    uint16_t bfType;            // "BM"
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
    uint8_t colour_table[16][4];   // blue, green, red, reserved
};

constexpr uint16_t bmp_type_bm = 0x4D42;
constexpr uint16_t bmp_header_size = 118;
constexpr uint16_t bmp_colour_table_offset = 54;

static_assert(sizeof(BmpHeader) == 118, "BMP header is 118 bytes");
static_assert(offsetof(BmpHeader, bfSize) == 2 && offsetof(BmpHeader, bfOffBits) == 10, "file header layout");
static_assert(offsetof(BmpHeader, biSize) == 14 && offsetof(BmpHeader, biWidth) == 18, "info header layout");
static_assert(offsetof(BmpHeader, biHeight) == 22 && offsetof(BmpHeader, biPlanes) == 26, "info header layout");
static_assert(offsetof(BmpHeader, biBitCount) == 28 && offsetof(BmpHeader, biCompression) == 30, "info header layout");
static_assert(offsetof(BmpHeader, biSizeImage) == 34 && offsetof(BmpHeader, biXPelsPerMeter) == 38, "info header layout");
static_assert(offsetof(BmpHeader, biYPelsPerMeter) == 42 && offsetof(BmpHeader, biClrUsed) == 46, "info header layout");
static_assert(offsetof(BmpHeader, biClrImportant) == 50 && offsetof(BmpHeader, colour_table) == 54, "colour table");
