# The capture header template: the file header and info header that
# begin every capture file, with the width and height of a 640 x 480
# screen, 4 bits a pixel and 16 colours, and after it the colour fields'
# masks of a 16- or 32-bit file (set by the VESA geometry).  It lives in
# the resident image: each capture copies both into the line buffer, fills
# in the copy and puts the colour table (over the masks) after it.  The layout is BmpHeader's
# (common/bmp_header.h), checked field by field below.
#include "shared_constants.h"
    .code16
    .section .text.header_template, "ax"
    .globl capture_header_template
capture_header_template:
    .word 0x4D42                 # bfType "BM"
    .long 0                      # bfSize
    .word 0, 0                   # bfReserved1, bfReserved2
0:  .long BMP_HEADER_SIZE        # bfOffBits: the rows follow the header
    .long 40                     # biSize
1:  .long 640, 480               # biWidth, biHeight
    .word 1                      # biPlanes
2:  .word 4                      # biBitCount
    .long 0                      # biCompression: none
3:  .long 0                      # biSizeImage
    .long 2835, 2835             # biXPelsPerMeter, biYPelsPerMeter (72 dpi)
4:  .long BMP_COLOURS            # biClrUsed
5:  .long BMP_COLOURS            # biClrImportant
    .if 0b - capture_header_template != BMP_OFF_BITS || 1b - capture_header_template != BMP_WIDTH || 2b - capture_header_template != BMP_BIT_COUNT || 3b - capture_header_template != BMP_IMAGE_SIZE || 4b - capture_header_template != BMP_COLOURS_USED || 5b - capture_header_template != BMP_COLOURS_IMPORTANT || . - capture_header_template != BMP_COLOUR_TABLE
    .error "the header template does not follow BmpHeader"
    .endif
    .globl header_masks
header_masks:       .long 0, 0, 0   # red, green, blue
