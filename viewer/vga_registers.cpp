#include "viewer/vga_registers.h"

#include "platform/pc.h"

namespace vuex {

namespace {
uint8_t crtc_read(uint16_t index_port, uint8_t index) {
    pc::out8(index_port, index);
    return pc::in8(static_cast<uint16_t>(index_port + 1));
}

uint8_t read_indexed(uint16_t index_port, uint8_t index) {
    pc::interrupts_off();
    pc::out8(index_port, index);
    uint8_t v = pc::in8(static_cast<uint16_t>(index_port + 1));
    pc::interrupts_on();
    return v;
}
}  // namespace

void read_screen_geometry() {
    uint16_t port = pc::peek16(0x40, 0x63);   // 3D4h on a colour adapter
    pc::interrupts_off();
    uint8_t overflow = crtc_read(port, 0x07);
    ScreenGeometry& g = screen_geometry();
    g.chars_per_line = static_cast<uint16_t>(crtc_read(port, 0x01) + 1);
    g.row_bytes = static_cast<uint16_t>(crtc_read(port, 0x13) * 2);
    uint16_t rows = crtc_read(port, 0x12);
    if (overflow & 0x02) rows |= 0x100;
    if (overflow & 0x40) rows |= 0x200;
    g.screen_rows = static_cast<uint16_t>(rows + 1);
    uint8_t high = crtc_read(port, 0x0C);
    g.start_address = static_cast<uint16_t>(high << 8 | crtc_read(port, 0x0D));
}

uint8_t read_gc_register(uint8_t index) { return read_indexed(0x3CE, index); }
uint8_t read_seq_register(uint8_t index) { return read_indexed(0x3C4, index); }

}  // namespace vuex
