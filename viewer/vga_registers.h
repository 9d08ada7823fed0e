// Reading the VGA's registers back: the screen geometry of the mode in
// force, from the CRT controller, and single Graphics Controller and
// Sequencer registers.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vuex {

struct ScreenGeometry {
    uint16_t chars_per_line;   // character clocks per line (8 pixels each)
    uint16_t screen_rows;      // displayed scan lines
    uint16_t row_bytes;        // bytes from one screen row to the next
    uint16_t start_address;    // offset in segment A000h of the top-left pixel
};

PC_PROGRAM_BUFFER(ScreenGeometry, screen_geometry_record, 1)
inline ScreenGeometry& screen_geometry() { return *screen_geometry_record(); }

// Fills screen_geometry.  Disables interrupts and leaves them disabled:
// the caller enables them after its Graphics Controller set-up.
void read_screen_geometry();

uint8_t read_gc_register(uint8_t index);
uint8_t read_seq_register(uint8_t index);

}  // namespace vuex
