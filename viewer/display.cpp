/*
 * Shows one picture, from opening its file to the key press that ends it. The header record and
 * the screen choice must already be in place, because show_image takes the pixel data offset and
 * the kind of screen from them. A planar screen gets its palette and VGA write registers set up
 * here before draw_planar runs, while draw_linear loads the DAC itself.
 */
#include "viewer/display.h"

#include "platform/console.h"
#include "platform/hw/vga.h"
#include "platform/pc.h"
#include "viewer/header.h"
#include "viewer/keys.h"
#include "viewer/layout.h"
#include "viewer/screen.h"
#include "viewer/vga_registers.h"

namespace vuex {

namespace {

// Attribute palette registers 0-15 lead to DAC registers 1-16, the border
// (overscan) to DAC register 0.
constexpr uint8_t palette_registers[17] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                           0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x00};
PC_PROGRAM_BUFFER(uint8_t, palette_register_block, 17)

}  // namespace

void set_image_palette(const BmpHeader& h) {
    // The BIOS call takes its 17 bytes through ES:DX, so the table is copied into a buffer that a
    // far pointer can reach.
    pc::Regs r{};
    uint8_t* block = palette_register_block();
    for (int i = 0; i < 17; ++i) block[i] = palette_registers[i];
    pc::FarPtr p = pc::far_of(block);
    r.ax = 0x1002;
    r.es = p.seg;
    r.dx = p.off;
    pc::int10(r);

    // A 4-bit image gives n = 16 and fills DAC registers 1 to 16.
    uint16_t n = static_cast<uint16_t>(1u << h.biBitCount);
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t* e = colour_table() + 4 * i;   // blue, green, red, reserved
        r = pc::Regs{};
        r.ax = 0x1010;
        r.bx = static_cast<uint16_t>(i + 1);
        // DAC components have 6 bits, so 255 becomes 63. Red goes in DH, green in CH and blue in
        // CL.
        r.dx = static_cast<uint16_t>((e[2] >> 2) << 8);
        r.cx = static_cast<uint16_t>((e[1] >> 2) << 8 | (e[0] >> 2));
        pc::int10(r);
    }
    // With BX, CX and DX zero, this sets DAC register 0 to black, which the border shows.
    r = pc::Regs{};
    r.ax = 0x1010;
    pc::int10(r);
}

uint16_t show_image(const char* file_name) {
    pc::FileStream* f = pc::stream_open(file_name);
    if (!f) {
        pc::console_printf(open_error_format, file_name);
        return 1;
    }
    pc::stream_seek(f, static_cast<int32_t>(bmp_header().bfOffBits));
    if (screen().kind == ScreenKind::planar16) {
        read_screen_geometry();   // interrupts off from here ...
        set_image_palette(bmp_header());
        // Write mode 0, no set/reset, all 8 bits, no rotation: the
        // processor's bytes replace the planes' contents.
        vga::write_indexed(vga::graphics_index, vga::gc::mode, 0x00);
        vga::write_indexed(vga::graphics_index, vga::gc::enable_set_reset, 0x00);
        vga::write_indexed(vga::graphics_index, vga::gc::bit_mask, 0xFF);
        vga::write_indexed(vga::graphics_index, vga::gc::data_rotate, 0x00);
        pc::interrupts_on();      // ... to here
        draw_planar(f, drawn_width(bmp_header(), screen_geometry()), drawn_rows(bmp_header(), screen_geometry()));
    } else {
        draw_linear(f);
    }

    while (key_poll() == 0) {
    }
    pc::stream_close(f);
    return 0;
}

}  // namespace vuex
