// `vesa W H BITS`: the first mode of the VESA BIOS's list that is W x H
// pixels of BITS bits (4, 8, 15, 16, 24 or 32; a banked graphics mode)
// set with 4F02h and, from 8 bits up, the test picture drawn row by row
// through its window, the bank moved with 4F05h where a row crosses one:
//   256 colours   index (x + 3y + x / 32) mod 256 (the DAC: `dacramp`)
//   direct colour red 5x, green 3y + x, blue x xor y (mod 256), each cut
//                 to its field's top bits at its position, every other bit
//                 of the pixel (the reserved ones) set
// Prints the mode's number and the bytes a scan line as its record and
// 4F06h report them; exit code 2 when the list has no such mode, 3
// when DOS has no block for a row (built in a block of its own: TESTDRV's
// segment has no room for one of 1280 pixels of 32 bits).
// `vesa` alone lists every mode of the BIOS's list that 4F01h describes:
// number, width, height, bits, memory model, attributes, bytes a scan line
// (hexadecimal but the geometry), so that a test finds each one by its
// geometry.
#include <stdint.h>

#include "platform/console.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"
#include "tools/dos/driver_bench.h"

namespace testdrv {

namespace {

constexpr uint16_t vesa_ok = 0x004F;

PC_PROGRAM_BUFFER(uint8_t, vesa_controller, 512)
PC_PROGRAM_BUFFER(uint8_t, vesa_mode_record, 256)

uint16_t le16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint16_t returned_bx;

uint16_t vesa(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint8_t* buffer) {
    pc::Regs r{};
    pc::FarPtr p = buffer ? pc::far_of(buffer) : pc::FarPtr{0, 0};
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.es = p.seg, r.di = p.off;
    pc::int10(r);
    returned_bx = r.bx;
    return r.ax;
}

// Field `i` (red 0, green 1, blue 2) of the record: value v's top bits there.
uint32_t field(const uint8_t* m, int i, uint8_t v) {
    uint8_t size = m[31 + 2 * i], position = m[32 + 2 * i];
    return static_cast<uint32_t>(v >> (8 - size)) << position;
}

}  // namespace

int set_vesa_picture(int argc, char** argv) {
    unsigned long w = 0, h = 0, bits = 0;
    uint8_t* info = vesa_controller();
    uint8_t* m = vesa_mode_record();
    const bool listing = argc == 1;
    if (!listing && (argc != 4 || !parse_number(argv[1], w) || !parse_number(argv[2], h) || !parse_number(argv[3], bits))) return 1;
    if (vesa(0x4F00, 0, 0, 0, info) != vesa_ok) return 2;
    uint16_t list_off = le16_at(info + 14), list_seg = le16_at(info + 16);
    uint16_t number = 0xFFFF;
    for (uint16_t i = 0; i < 512 && number == 0xFFFF; ++i) {
        uint16_t n = pc::peek16(list_seg, static_cast<uint16_t>(list_off + 2 * i));
        if (n == 0xFFFF) break;
        if (vesa(0x4F01, 0, n, 0, m) != vesa_ok) continue;
        if (listing)
            pc::console_printf("%X %u %u %u %X %X %u\n", n, le16_at(m + 18), le16_at(m + 20), m[25], m[27],
                               le16_at(m), le16_at(m + 16));
        bool graphics = (m[0] & 0x11) == 0x11 && !(m[0] & 0x40);
        if (graphics && le16_at(m + 18) == w && le16_at(m + 20) == h && m[25] == bits) number = n;
    }
    if (listing) return 0;
    if (number == 0xFFFF) return 2;
    vesa(0x4F01, 0, number, 0, m);
    if (vesa(0x4F02, number, 0, 0, nullptr) != vesa_ok) return 2;
    const uint16_t logical = vesa(0x4F06, 1, 0, 0, nullptr) == vesa_ok ? returned_bx : 0;
    pc::console_printf("mode %X line %u logical %u\n", number, le16_at(m + 16), logical);
    if (bits < 8) return 0;

    const uint16_t pitch = le16_at(m + 16), pixel = static_cast<uint16_t>((bits + 7) / 8);
    const uint8_t window = (m[2] & 0x03) == 0x03 ? 0 : 1;
    const uint16_t segment = le16_at(m + 8 + 2 * window);
    const uint32_t granule = static_cast<uint32_t>(le16_at(m + 4)) * 1024, span = static_cast<uint32_t>(le16_at(m + 6)) * 1024;
    uint32_t colour_bits = 0;
    for (int i = 0; i < 3; ++i) colour_bits |= field(m, i, 0xFF);
    const uint16_t row = allocate_buffer();
    if (row == 0) return 3;
    uint32_t bank = 0xFFFFFFFF;
    for (uint16_t y = 0; y < h; ++y) {
        for (uint16_t x = 0; x < w; ++x) {
            uint32_t v = (x + 3u * y + (x >> 5)) & 255;
            if (bits > 8)
                v = field(m, 0, static_cast<uint8_t>(5 * x)) | field(m, 1, static_cast<uint8_t>(3 * y + x)) |
                    field(m, 2, static_cast<uint8_t>(x ^ y)) | ~colour_bits;
            for (uint16_t b = 0; b < pixel; ++b) pc::poke8(row, static_cast<uint16_t>(x * pixel + b), static_cast<uint8_t>(v >> (8 * b)));
        }
        uint32_t at = static_cast<uint32_t>(y) * pitch;
        for (uint16_t done = 0, n = 0; done < w * pixel; done = static_cast<uint16_t>(done + n)) {
            uint32_t b = (at + done) / granule, off = (at + done) % granule;
            if (b != bank) vesa(0x4F05, window, 0, static_cast<uint16_t>(bank = b), nullptr);
            uint32_t room = span - off;
            n = static_cast<uint16_t>(w * pixel - done < room ? w * pixel - done : room);
            pc::far_copy(pc::FarPtr{static_cast<uint16_t>(off), segment}, pc::FarPtr{done, row}, n);
        }
    }
    free_buffer(row);
    return 0;
}

}  // namespace testdrv
