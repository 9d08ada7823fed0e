// The BIOS video services that the programs call (INT 10h): get and set
// the video mode, set all palette registers, set one DAC register.  A mode
// set leaves the simulated VGA as the BIOS would (registers, default
// palette and DAC, planes cleared unless bit 7 of AL is set); the palette
// calls load the attribute controller and the DAC.
#pragma once
#include <stdint.h>

#include <vector>

#include "platform/sim/machine.h"

namespace sim {

class VideoBios : public Device {
public:
    uint8_t mode = 0x03;               // what 0Fh reports, bit 7 included
    std::vector<uint8_t> modes_set;    // AL of every 00h call, in order
    bool refuse_mode_6a = false;       // a BIOS without 800x600x16

    // Palette calls (1002h, 1010h) and whether interrupts were enabled.
    struct PaletteCall {
        uint16_t ax, bx;
        bool interrupts_enabled;
    };
    std::vector<PaletteCall> palette_calls;

    bool interrupt(uint8_t number, pc::Regs& r) override;
};

}  // namespace sim
