// Screens for capture tests.  The pattern is a function of the position
// in video memory alone: pixel k (from the left) of byte offset o in the
// planes has the colour pattern_colour(o * 8 + k), so that whatever the
// start address, split screen and row length, the image shown follows
// from the CRT controller's registers.  It uses all 16 colours, and no two
// rows or columns of a screen are alike.
#include "tools/dos/driver_screen.h"

#include <stdint.h>

#include "platform/hw/vga.h"
#include "platform/pc.h"
#include "platform/video_bios.h"
#include "tools/dos/driver.h"

namespace testdrv {

namespace {

constexpr uint16_t crtc_port = vga::crtc_colour_index;

uint8_t pattern_colour(uint32_t pixel) { return static_cast<uint8_t>((pixel * 2654435761u) >> 28); }

bool numbers(int argc, char** argv, int count, unsigned long* out) {
    if (argc != count + 1) return false;
    for (int i = 0; i < count; ++i)
        if (!parse_number(argv[i + 1], out[i])) return false;
    return true;
}

void write_crtc(uint8_t index, uint8_t value) {
    // Registers 00h-07h are write-protected while bit 7 of 11h is set.
    uint8_t protect = vga::read_indexed(crtc_port, vga::crtc::vertical_retrace_end);
    if (index <= 7) pc::out8(vga::data_port(crtc_port), protect & 0x7F);
    vga::write_indexed(crtc_port, index, value);
    if (index <= 7 && index != vga::crtc::vertical_retrace_end) vga::write_indexed(crtc_port, vga::crtc::vertical_retrace_end, protect);
}

uint8_t read_crtc(uint8_t index) { return vga::read_indexed(crtc_port, index); }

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
            vga::write_map_mask(static_cast<uint8_t>(1 << p));
            pc::poke8(vga::memory_segment, offset, planes[p]);
        }
    } while (++offset != 0);
    vga::write_map_mask(0x0F);
    return 0;
}

int screen_attr(int argc, char** argv) {
    unsigned long v[2];
    if (!numbers(argc, argv, 2, v) || v[0] >= vga::attr::count) return 1;
    pc::interrupts_off();
    vga::attribute_write(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]));
    vga::attribute_display_on();
    pc::interrupts_on();
    return 0;
}

int screen_dac(int argc, char** argv) {
    unsigned long v[4];
    if (!numbers(argc, argv, 4, v) || v[0] > 255) return 1;
    pc::interrupts_off();
    pc::out8(vga::dac_write_index, static_cast<uint8_t>(v[0]));
    for (int i = 1; i < 4; ++i) pc::out8(vga::dac_data, static_cast<uint8_t>(v[i]));
    pc::interrupts_on();
    return 0;
}

int screen_crtc(int argc, char** argv) {
    unsigned long v[2];
    if (!numbers(argc, argv, 2, v) || v[0] >= vga::crtc::count || v[1] > 255) return 1;
    write_crtc(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]));
    return 0;
}

int screen_split(int argc, char** argv) {
    unsigned long line;
    if (!numbers(argc, argv, 1, &line) || line > 0x3FF) return 1;
    write_crtc(vga::crtc::line_compare, static_cast<uint8_t>(line));
    write_crtc(vga::crtc::overflow, static_cast<uint8_t>((read_crtc(vga::crtc::overflow) & ~0x10) | (line >> 8 & 1) << 4));
    write_crtc(vga::crtc::max_scan_line, static_cast<uint8_t>((read_crtc(vga::crtc::max_scan_line) & ~0x40) | (line >> 9 & 1) << 6));
    return 0;
}

int screen_start(int argc, char** argv) {
    unsigned long start;
    if (!numbers(argc, argv, 1, &start) || start > 0xFFFF) return 1;
    write_crtc(vga::crtc::start_address_high, static_cast<uint8_t>(start >> 8));
    write_crtc(vga::crtc::start_address_low, static_cast<uint8_t>(start));
    return 0;
}

}  // namespace testdrv
