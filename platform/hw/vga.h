// The VGA as the programs, the test driver and the simulated PC name it:
// its ports, the indices of the registers touched, and the accesses to
// indexed registers, the attribute controller and the DAC.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vga {

constexpr uint16_t memory_segment = 0xA000;   // the planes' window

// Ports.  Each indexed group takes its index at the port named here and
// the register's data at the next one (data_port).
constexpr uint16_t attribute_port = 0x3C0;    // index, then data, in turn (the flip-flop)
constexpr uint16_t attribute_data_read = 0x3C1;
constexpr uint16_t misc_output_write = 0x3C2;
constexpr uint16_t sequencer_index = 0x3C4;
constexpr uint16_t pixel_mask = 0x3C6;
constexpr uint16_t dac_read_index = 0x3C7;    // reading it gives the DAC state
constexpr uint16_t dac_write_index = 0x3C8;
constexpr uint16_t dac_data = 0x3C9;          // red, green, blue, then the next register
constexpr uint16_t misc_output_read = 0x3CC;
constexpr uint16_t graphics_index = 0x3CE;
constexpr uint16_t crtc_colour_index = 0x3D4; // the BIOS keeps the one in use (bda::crtc_port)
constexpr uint16_t crtc_mono_index = 0x3B4;
constexpr uint16_t input_status_from_crtc = 6;  // input status 1: CRTC index port + 6
constexpr uint16_t input_status_colour = crtc_colour_index + input_status_from_crtc;   // 3DAh

// Register indices.
namespace seq {
constexpr uint8_t clocking_mode = 0x01;      // bit 0: 8-dot characters (else 9)
constexpr uint8_t map_mask = 0x02;
constexpr uint8_t character_map_select = 0x03;
constexpr uint8_t memory_mode = 0x04;        // bit 2: odd/even off, bit 3: chain-4
constexpr uint8_t count = 0x05;
}  // namespace seq
namespace gc {
constexpr uint8_t set_reset = 0x00;
constexpr uint8_t enable_set_reset = 0x01;
constexpr uint8_t colour_compare = 0x02;
constexpr uint8_t data_rotate = 0x03;
constexpr uint8_t read_map_select = 0x04;
constexpr uint8_t mode = 0x05;
constexpr uint8_t misc = 0x06;
constexpr uint8_t colour_dont_care = 0x07;
constexpr uint8_t bit_mask = 0x08;
constexpr uint8_t count = 0x09;
}  // namespace gc
namespace crtc {
constexpr uint8_t horizontal_display_end = 0x01;   // character clocks - 1
constexpr uint8_t overflow = 0x07;                 // bits 8 and 9 of several
constexpr uint8_t max_scan_line = 0x09;
constexpr uint8_t start_address_high = 0x0C;
constexpr uint8_t start_address_low = 0x0D;
constexpr uint8_t vertical_retrace_end = 0x11;     // bit 7 protects 00h-07h
constexpr uint8_t vertical_display_end = 0x12;
constexpr uint8_t offset = 0x13;                   // words per row
constexpr uint8_t underline_location = 0x14;     // bit 6: doubleword addressing
constexpr uint8_t mode_control = 0x17;           // bit 6: byte (else word) addressing
constexpr uint8_t line_compare = 0x18;
constexpr uint8_t count = 0x19;
}  // namespace crtc
namespace attr {
constexpr uint8_t palette_count = 16;   // 00h-0Fh: the palette registers
constexpr uint8_t mode_control = 0x10;   // bit 0 graphics, 2 line graphics, 3 blink, 6 8-bit colour
constexpr uint8_t overscan = 0x11;
constexpr uint8_t count = 0x15;
constexpr uint8_t index_mask = 0x1F;
constexpr uint8_t display_on = 0x20;    // with an index: the palette feeds the display again
}  // namespace attr

[[gnu::always_inline]] constexpr uint16_t data_port(uint16_t index_port) { return static_cast<uint16_t>(index_port + 1); }

// One register of an indexed group, index and data in one word write.
PC_INLINE void write_indexed(uint16_t index_port, uint8_t index, uint8_t value) {
    pc::out16(index_port, static_cast<uint16_t>(value << 8 | index));
}
PC_INLINE uint8_t read_indexed(uint16_t index_port, uint8_t index) {
    pc::out8(index_port, index);
    return pc::in8(data_port(index_port));
}

// The attribute controller: reading input status 1 puts its flip-flop in
// the index state.  Selecting a palette register blanks the display until
// attribute_display_on.
PC_INLINE void attribute_reset_flip_flop() { pc::in8(input_status_colour); }
PC_INLINE uint8_t attribute_read(uint8_t index) {
    attribute_reset_flip_flop();
    pc::out8(attribute_port, index);
    return pc::in8(attribute_data_read);
}
PC_INLINE void attribute_write(uint8_t index, uint8_t value) {
    attribute_reset_flip_flop();
    pc::out8(attribute_port, index);
    pc::out8(attribute_port, value);
}
PC_INLINE void attribute_display_on() {
    attribute_reset_flip_flop();
    pc::out8(attribute_port, attr::display_on);
}

// Map Mask: the planes that processor writes reach.
PC_INLINE void write_map_mask(uint8_t planes) { write_indexed(sequencer_index, seq::map_mask, planes); }

}  // namespace vga
