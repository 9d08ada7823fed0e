// The BIOS video mode services (INT 10h AH = 0Fh and 00h).
#pragma once
#include <stdint.h>

namespace pc {

// The current video mode (AL of INT 10h function 0Fh).
uint8_t video_mode();

// Sets a video mode (INT 10h function 00h); with bit 7 clear the BIOS
// clears video memory.  Whether the mode took effect is not reported.
void set_video_mode(uint8_t mode);

}  // namespace pc
