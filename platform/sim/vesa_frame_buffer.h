// The simulated adapter's frame buffer in the VESA modes: a few MiB of
// video memory seen through one 64 KiB window at A0000h, at the position
// (bank) that the VESA BIOS's 4F05h sets.  While a VESA mode is set it
// answers the window's addresses before the VGA does.  Tests read pixels
// back in the mode's layout.
#pragma once
#include <stdint.h>

#include <vector>

#include "platform/sim/machine.h"

namespace sim {

class VesaFrameBuffer : public Device {
public:
    VesaFrameBuffer();

    std::vector<uint8_t> memory;        // 4 MiB
    bool active = false;                // a VESA mode is set
    uint32_t window_position = 0;       // byte of `memory` at A0000h
    uint32_t window_bytes = 0x10000;    // how much of the window shows it
    uint16_t pitch = 0, width = 0, height = 0;
    uint8_t pixel_bytes = 1;
    // Writes through the window that land past the end of `memory`.
    unsigned writes_outside = 0;

    // Pixel x, y of the mode in force, its bytes little-endian.
    uint32_t pixel(uint16_t x, uint16_t y) const;

    bool memory_read(uint32_t address, uint8_t& value) override;
    bool memory_write(uint32_t address, uint8_t value) override;

private:
    bool in_window(uint32_t address, uint32_t& at) const;
};

}  // namespace sim
