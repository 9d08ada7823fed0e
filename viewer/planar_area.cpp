// Parts of a 16-colour screen moved with the VGA's latches (write mode 1:
// each byte read loads the four planes' bytes, each byte written stores
// them) and cleared through all four planes at once.
#include "platform/hw/vga.h"
#include "viewer/buffers.h"
#include "viewer/display.h"
#include "viewer/vga_registers.h"

namespace vuex {

namespace {

uint16_t offset_of(uint16_t x, uint16_t y) {
    const ScreenGeometry& g = screen_geometry();
    return static_cast<uint16_t>(g.start_address + y * g.row_bytes + x / 8);
}

}  // namespace

void move_planar_area(uint16_t from_x, uint16_t from_y, uint16_t to_x, uint16_t to_y, uint16_t w, uint16_t h) {
    uint16_t bytes = static_cast<uint16_t>(w / 8), shift = from_x > to_x ? 0 : static_cast<uint16_t>((to_x - from_x) / 8);
    vga::write_map_mask(0x0F);
    vga::write_indexed(vga::graphics_index, vga::gc::mode, 0x01);
    bool up = to_y <= from_y;
    for (uint16_t i = 0; i < h; ++i) {
        uint16_t k = up ? i : static_cast<uint16_t>(h - 1 - i);
        uint16_t from = offset_of(from_x, static_cast<uint16_t>(from_y + k)), to = offset_of(to_x, static_cast<uint16_t>(to_y + k));
        if (shift == 0 || shift >= bytes) {
            pc::far_copy(pc::FarPtr{to, vga::memory_segment}, pc::FarPtr{from, vga::memory_segment}, bytes);
            continue;
        }
        // To the right within the row: pieces of `shift` bytes from the
        // right end, none overwriting a byte still to be read.
        for (uint16_t end = bytes; end > 0;) {
            uint16_t n = end < shift ? end : shift;
            end = static_cast<uint16_t>(end - n);
            pc::far_copy(pc::FarPtr{static_cast<uint16_t>(to + end), vga::memory_segment},
                         pc::FarPtr{static_cast<uint16_t>(from + end), vga::memory_segment}, n);
        }
    }
    vga::write_indexed(vga::graphics_index, vga::gc::mode, 0x00);
}

void clear_planar_area(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    uint16_t bytes = static_cast<uint16_t>((w + 7) / 8);
    pc::FarPtr zeros = input_at(0);
    for (uint16_t i = 0; i < bytes; ++i) pc::poke8(zeros.seg, static_cast<uint16_t>(zeros.off + i), 0);
    vga::write_map_mask(0x0F);
    for (uint16_t i = 0; i < h; ++i)
        pc::far_copy(pc::FarPtr{offset_of(x, static_cast<uint16_t>(y + i)), vga::memory_segment}, zeros, bytes);
}

}  // namespace vuex
