/*
 * Runs INT 10h on zeroed registers; a mode widened into AX leaves AH 0.
 */
#include "platform/video_bios.h"

#include "platform/pc.h"

namespace pc {

uint8_t video_mode() {
    Regs r{};
    r.ax = 0x0F00;
    int10(r);
    return lo(r.ax);
}

void set_video_mode(uint8_t mode) {
    Regs r{};
    r.ax = mode;
    int10(r);
}

}  // namespace pc
