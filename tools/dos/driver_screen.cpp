// Screens for capture tests.  The pattern is a function of the position
// in video memory alone: pixel k (from the left) of byte offset o in the
// planes has the colour pattern_colour(o * 8 + k), so that whatever the
// start address, split screen and row length, the image shown follows
// from the CRT controller's registers.  It uses all 16 colours, and no two
// rows or columns of a screen are alike.
#include "tools/dos/driver_screen.h"

#include <stdint.h>

#include "platform/pc.h"
#include "platform/video_bios.h"
#include "tools/dos/driver.h"

namespace testdrv {

namespace {

constexpr uint16_t crtc_port = 0x3D4;

uint8_t pattern_colour(uint32_t pixel) { return static_cast<uint8_t>((pixel * 2654435761u) >> 28); }

bool numbers(int argc, char** argv, int count, unsigned long* out) {
    if (argc != count + 1) return false;
    for (int i = 0; i < count; ++i)
        if (!parse_number(argv[i + 1], out[i])) return false;
    return true;
}

void write_crtc(uint8_t index, uint8_t value) {
    // Registers 00h-07h are write-protected while bit 7 of 11h is set.
    pc::out8(crtc_port, 0x11);
    uint8_t protect = pc::in8(crtc_port + 1);
    if (index <= 7) pc::out8(crtc_port + 1, protect & 0x7F);
    pc::out16(crtc_port, static_cast<uint16_t>(value << 8 | index));
    if (index <= 7 && index != 0x11) pc::out16(crtc_port, static_cast<uint16_t>(protect << 8 | 0x11));
}

uint8_t read_crtc(uint8_t index) {
    pc::out8(crtc_port, index);
    return pc::in8(crtc_port + 1);
}

}  // namespace

int screen_mode(int argc, char** argv) {
    unsigned long mode;
    if (!numbers(argc, argv, 1, &mode)) return 1;
    pc::set_video_mode(static_cast<uint8_t>(mode));
    return 0;
}

int screen_pattern(int argc, char**) {
    if (argc != 1) return 1;
    uint16_t offset = 0;
    do {
        uint8_t planes[4] = {0, 0, 0, 0};
        for (uint8_t k = 0; k < 8; ++k) {
            uint8_t c = pattern_colour(uint32_t(offset) * 8 + k);
            for (uint8_t p = 0; p < 4; ++p)
                if (c >> p & 1) planes[p] = static_cast<uint8_t>(planes[p] | 0x80 >> k);
        }
        for (uint8_t p = 0; p < 4; ++p) {
            pc::out16(0x3C4, static_cast<uint16_t>((1 << p) << 8 | 0x02));   // Map Mask
            pc::poke8(0xA000, offset, planes[p]);
        }
    } while (++offset != 0);
    pc::out16(0x3C4, 0x0F02);
    return 0;
}

int screen_attr(int argc, char** argv) {
    unsigned long v[2];
    if (!numbers(argc, argv, 2, v) || v[0] > 0x14) return 1;
    pc::interrupts_off();
    pc::in8(0x3DA);
    pc::out8(0x3C0, static_cast<uint8_t>(v[0]));
    pc::out8(0x3C0, static_cast<uint8_t>(v[1]));
    pc::out8(0x3C0, 0x20);
    pc::interrupts_on();
    return 0;
}

int screen_dac(int argc, char** argv) {
    unsigned long v[4];
    if (!numbers(argc, argv, 4, v) || v[0] > 255) return 1;
    pc::interrupts_off();
    pc::out8(0x3C8, static_cast<uint8_t>(v[0]));
    for (int i = 1; i < 4; ++i) pc::out8(0x3C9, static_cast<uint8_t>(v[i]));
    pc::interrupts_on();
    return 0;
}

int screen_crtc(int argc, char** argv) {
    unsigned long v[2];
    if (!numbers(argc, argv, 2, v) || v[0] > 0x18 || v[1] > 255) return 1;
    write_crtc(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]));
    return 0;
}

int screen_split(int argc, char** argv) {
    unsigned long line;
    if (!numbers(argc, argv, 1, &line) || line > 0x3FF) return 1;
    write_crtc(0x18, static_cast<uint8_t>(line));
    write_crtc(0x07, static_cast<uint8_t>((read_crtc(0x07) & ~0x10) | (line >> 8 & 1) << 4));
    write_crtc(0x09, static_cast<uint8_t>((read_crtc(0x09) & ~0x40) | (line >> 9 & 1) << 6));
    return 0;
}

int screen_start(int argc, char** argv) {
    unsigned long start;
    if (!numbers(argc, argv, 1, &start) || start > 0xFFFF) return 1;
    write_crtc(0x0C, static_cast<uint8_t>(start >> 8));
    write_crtc(0x0D, static_cast<uint8_t>(start));
    return 0;
}

}  // namespace testdrv
