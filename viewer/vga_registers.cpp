/*
 * Reads VGA registers through index and data port pairs, which an interrupt handler using the same
 * index port could upset midway. The geometry read keeps interrupts off across its whole series,
 * while the single-register reads turn them on again at exit, whatever their state before.
 */
#include "viewer/vga_registers.h"

#include "platform/hw/bios_data.h"
#include "platform/hw/vga.h"
#include "platform/pc.h"

namespace vuex {

namespace {
uint8_t crtc_read(uint16_t index_port, uint8_t index) { return vga::read_indexed(index_port, index); }

// One register, with interrupts disabled between index and data.
uint8_t read_indexed_alone(uint16_t index_port, uint8_t index) {
    pc::interrupts_off();
    uint8_t v = vga::read_indexed(index_port, index);
    pc::interrupts_on();
    return v;
}
}  // namespace

void read_screen_geometry() {
    // The BIOS data area gives the port because it differs between monochrome and colour modes.
    uint16_t port = bda::crtc_index_port();
    pc::interrupts_off();
    uint8_t overflow = crtc_read(port, vga::crtc::overflow);
    ScreenGeometry& g = screen_geometry();
    g.chars_per_line = static_cast<uint16_t>(crtc_read(port, vga::crtc::horizontal_display_end) + 1);
    g.row_bytes = static_cast<uint16_t>(crtc_read(port, vga::crtc::offset) * 2);
    uint16_t rows = crtc_read(port, vga::crtc::vertical_display_end);
    // Overflow bits 1 and 6 carry bits 8 and 9 of the last line's number: for 480 lines, DFh with
    // bit 1 set gives 1DFh, or 479.
    if (overflow & 0x02) rows |= 0x100;
    if (overflow & 0x40) rows |= 0x200;
    g.screen_rows = static_cast<uint16_t>(rows + 1);
    uint8_t high = crtc_read(port, vga::crtc::start_address_high);
    g.start_address = static_cast<uint16_t>(high << 8 | crtc_read(port, vga::crtc::start_address_low));
}

uint8_t read_gc_register(uint8_t index) { return read_indexed_alone(vga::graphics_index, index); }
uint8_t read_seq_register(uint8_t index) { return read_indexed_alone(vga::sequencer_index, index); }

}  // namespace vuex
