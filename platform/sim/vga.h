// The simulated VGA adapter: four 64 KiB bit planes behind the window
// that Graphics Controller Misc selects (A0000h, B0000h or B8000h), and
// the register files the programs touch.
//   Memory mapping  as the adapter maps processor addresses to planes:
//                   chain-4 (Sequencer Memory Mode bit 3): address bits
//                   0-1 select the plane, the plane address is the
//                   address with them cleared; odd/even (reads: GC Mode
//                   bit 4, writes: Memory Mode bit 2 clear): bit 0 selects
//                   plane 0/2 or 1/3 (reads: with Read Map Select bit 1),
//                   cleared in the plane address when GC Misc chains
//                   odd/even maps; otherwise planar (Read Map Select, Map
//                   Mask)
//   CRT controller  index/data at crtc_base() and the next port (3D4h/3D5h
//                   in colour modes, 3B4h/3B5h when Misc Output bit 0 is 0),
//                   with the write protection of registers 00h-07h
//   Sequencer       3C4h/3C5h (Map Mask is index 02h)
//   Graphics Ctrl   3CEh/3CFh: Set/Reset, Enable Set/Reset, Colour Compare,
//                   Data Rotate, Read Map Select, Mode, Misc, Colour Don't
//                   Care, Bit Mask; read modes 0 and 1, write modes 0 to 3
//   Attribute Ctrl  3C0h index/data with the flip-flop that a read of
//                   3DAh puts into the index state, 3C1h data read
//   DAC             3C7h read index, 3C8h write index, 3C9h data (three
//                   6-bit components per entry, red first), 3C6h pixel mask
// Tests set registers and pixels directly through the public members and
// helpers, and can log every port access with the interrupt flag.
#pragma once
#include <stdint.h>

#include <array>
#include <vector>

#include "platform/hw/vga.h"
#include "platform/sim/machine.h"

namespace sim {

class Vga : public Device {
public:
    Vga();

    std::array<std::vector<uint8_t>, 4> planes;   // 65536 bytes each
    std::array<uint8_t, vga::crtc::count> crtc{};
    std::array<uint8_t, vga::seq::count> seq{};
    std::array<uint8_t, vga::gc::count> gc{};
    std::array<uint8_t, vga::attr::count> attr{};
    std::array<std::array<uint8_t, 3>, 256> dac{};  // red, green, blue
    uint8_t misc_output = 0x63;
    uint8_t pixel_mask = 0xFF;
    uint8_t crtc_index = 0, seq_index = 0, gc_index = 0;
    uint8_t attr_index = 0x20;          // with bit 5, "palette address source"
    bool attr_expects_data = false;     // the flip-flop
    // Reading 3C0h gives the index in either state of the flip-flop (IBM's
    // VGA, DOSBox), or 0 while it expects data (QEMU's VGA).
    bool attr_index_reads_in_data_state = true;
    uint8_t dac_read_index = 0, dac_write_index = 0;
    uint8_t dac_read_component = 0, dac_write_component = 0;
    std::array<uint8_t, 4> latches{};
    // Reads of A0000h-BFFFFh outside the window the Graphics Controller
    // maps: no adapter answers them, and a program that makes them has
    // run past the end of its video segment.
    unsigned reads_outside_window = 0;

    // Port accesses, recorded while `logging` is true.
    struct Access {
        bool out;
        uint16_t port;
        uint8_t value;
        bool interrupts_enabled;
        bool operator==(const Access& o) const {
            return out == o.out && port == o.port && value == o.value && interrupts_enabled == o.interrupts_enabled;
        }
    };
    bool logging = false;
    std::vector<Access> log;

    // Loads the registers as the BIOS sets them for mode 12h, 10h, 6Ah, 13h
    // or 3 (text at B8000h through odd/even, the font in plane 2 left as
    // the planes are: cleared), with the default palette and DAC, and
    // clears the planes.  False for other modes, which leave everything
    // unchanged.
    bool set_mode(uint8_t mode);

    // What the screen shows, as the CRT controller, sequencer and attribute
    // controller turn video memory into dots (no cursor, blinking text in
    // its visible phase, repeated scan lines folded into one row):
    //   planar16   16-colour graphics: attribute colour numbers 0-15
    //   colour256  8-bit colour: DAC indices; chained or unchained, byte,
    //              word or doubleword addressing, split screen
    //   text       characters from planes 0/1, glyphs from plane 2:
    //              attribute colour numbers 0-15
    enum class Shown { planar16, colour256, text };
    Shown shown() const;
    uint16_t shown_width() const;
    uint16_t shown_height() const;
    uint8_t shown_pixel(uint16_t x, uint16_t y) const;
    // Plane address of CRT controller address counter value `counter`.
    uint16_t crtc_memory_address(uint16_t counter) const;
    // Text: the plane 2 offset of character `code`'s glyph for attribute `attribute`.
    uint16_t glyph_offset(uint8_t code, uint8_t attribute) const;

    // Geometry as the CRT controller registers give it.
    uint16_t crtc_base() const { return (misc_output & 1) ? vga::crtc_colour_index : vga::crtc_mono_index; }
    uint16_t chars_per_line() const { return static_cast<uint16_t>(crtc[vga::crtc::horizontal_display_end] + 1); }
    uint16_t row_bytes() const { return static_cast<uint16_t>(crtc[vga::crtc::offset] * 2); }
    uint16_t vertical_display_end() const;
    uint16_t line_compare() const;
    uint16_t start_address() const { return static_cast<uint16_t>(crtc[vga::crtc::start_address_high] << 8 | crtc[vga::crtc::start_address_low]); }
    void set_vertical_display_end(uint16_t value);
    void set_line_compare(uint16_t value);
    void set_start_address(uint16_t value);

    // Pixel x of the row that starts at video-memory offset `row`: bit
    // 7 - x % 8 of byte row + x / 8 in each plane, plane 3 the top bit.
    void set_pixel(uint16_t row, uint16_t x, uint8_t colour);
    uint8_t pixel(uint16_t row, uint16_t x) const;

    bool display_enabled() const { return attr_index & 0x20; }

    bool port_in(uint16_t port, uint8_t& value) override;
    bool port_out(uint16_t port, uint8_t value) override;
    bool memory_read(uint32_t address, uint8_t& value) override;
    bool memory_write(uint32_t address, uint8_t value) override;

private:
    bool window_offset(uint32_t address, uint16_t& offset) const;
    // The plane (or, for writes, the Map Mask planes) and plane address
    // that window offset `offset` reaches.
    uint16_t plane_address(uint16_t offset, bool write, uint8_t& planes_or_plane) const;
    bool in(uint16_t port, uint8_t& value);
    bool out(uint16_t port, uint8_t value);
    uint8_t status_toggle_ = 0;
    uint8_t dac_state_ = 0;   // what 3C7h reads: 3 after a read index, 0 after a write index
};

}  // namespace sim
