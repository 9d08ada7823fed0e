#include "viewer/display.h"

#include "platform/console.h"
#include "platform/hw/vga.h"
#include "platform/pc.h"
#include "viewer/header.h"
#include "viewer/linear_screen.h"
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

namespace {

bool planar() { return screen().kind == ScreenKind::planar16; }

// Whether the screen's contents can be moved: the 16-colour screens
// while every row lies in video memory's segment, the linear ones when
// their window can be read.
bool screen_moves() {
    if (!planar()) return screen().readable;
    const ScreenGeometry& g = screen_geometry();
    return g.start_address + static_cast<uint32_t>(g.row_bytes) * g.screen_rows <= 0x10000u;
}

void clear_area(int16_t x, int16_t y, int16_t w, int16_t h) {
    if (w < 1 || h < 1) return;
    if (planar()) clear_planar_area(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    else clear_linear_area(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
}

// The screen's w x h pixels at x, y: colour 0, then the picture's part there.
void draw_area(pc::FileStream* f, int16_t x, int16_t y, int16_t w, int16_t h, bool clear) {
    if (clear) clear_area(x, y, w, h);
    Region r = picture_part(x, y, w, h);
    if (r.w < 1 || r.h < 1) return;
    if (planar()) draw_planar(f, r);
    else draw_linear(f, r);
}

}  // namespace

pc::FileStream* show_picture(const char* file_name, bool clear) {
    pc::FileStream* f = pc::stream_open(file_name);
    if (!f) return nullptr;
    if (planar()) {
        read_screen_geometry();   // interrupts off from here ...
        set_image_palette(bmp_header());
        // Write mode 0, no set/reset, all 8 bits, no rotation: the
        // processor's bytes replace the planes' contents.
        vga::write_indexed(vga::graphics_index, vga::gc::mode, 0x00);
        vga::write_indexed(vga::graphics_index, vga::gc::enable_set_reset, 0x00);
        vga::write_indexed(vga::graphics_index, vga::gc::bit_mask, 0xFF);
        vga::write_indexed(vga::graphics_index, vga::gc::data_rotate, 0x00);
        pc::interrupts_on();      // ... to here
        const ScreenGeometry& g = screen_geometry();
        begin_view(planar_view_width(g), planar_view_rows(g));
        if (clear) clear_planar_area(0, 0, static_cast<uint16_t>(g.row_bytes * 8), g.screen_rows);
    } else {
        begin_linear_picture();
        begin_view(screen().width, screen().height);
        if (clear) clear_area(0, 0, static_cast<int16_t>(screen().width), static_cast<int16_t>(screen().height));
    }
    const View& v = view();
    draw_area(f, 0, 0, static_cast<int16_t>(v.width), static_cast<int16_t>(v.height), false);
    return f;
}

void pan_view(pc::FileStream* f, uint32_t x, uint32_t y) {
    View& v = view();
    if (x == v.x && y == v.y) return;
    int16_t width = static_cast<int16_t>(v.width), height = static_cast<int16_t>(v.height);
    uint32_t ax = x > v.x ? x - v.x : v.x - x, ay = y > v.y ? y - v.y : v.y - y;
    if (ax >= v.width || ay >= v.height || !screen_moves()) {
        v.x = x, v.y = y;
        draw_area(f, 0, 0, width, height, true);
        return;
    }
    // What stays in view moves against the pan; the rest comes in.
    int16_t dx = static_cast<int16_t>(ax), dy = static_cast<int16_t>(ay);
    bool right = x > v.x, down = y > v.y;
    uint16_t w = static_cast<uint16_t>(width - dx), h = static_cast<uint16_t>(height - dy);
    uint16_t from_x = right ? dx : 0, to_x = right ? 0 : dx, from_y = down ? dy : 0, to_y = down ? 0 : dy;
    if (planar()) move_planar_area(from_x, from_y, to_x, to_y, w, h);
    else move_linear_area(from_x, from_y, to_x, to_y, w, h);
    v.x = x, v.y = y;
    if (dx) draw_area(f, right ? static_cast<int16_t>(width - dx) : 0, 0, dx, height, true);
    if (dy) draw_area(f, 0, down ? static_cast<int16_t>(height - dy) : 0, width, dy, true);
}

}  // namespace vuex
