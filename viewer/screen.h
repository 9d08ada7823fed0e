// The screen an image is shown on, chosen from what it needs and what the
// adapter offers:
//   planar16   1-, 2- and 4-bit images and RLE4: mode 12h (640x480) or
//              6Ah (800x600), 16 colours in four bit planes
//   indexed    8-bit images and RLE8, and direct-colour images dithered to
//              the fixed colour cube: mode 13h, or a VESA 256-colour mode;
//              and 1- to 4-bit images larger than 800x600 on the smallest
//              VESA 256-colour mode that holds them
//   direct     16-, 24- and 32-bit images: a VESA direct-colour mode
// A linear screen (indexed, direct) is drawn a row at a time at y * pitch
// of its frame buffer, through the window at window_segment and the banks
// that INT 10h 4F05h selects.
#pragma once
#include <stdint.h>

#include "common/bmp_header.h"
#include "platform/pc.h"

namespace vuex {

enum class ScreenKind : uint8_t { planar16, indexed, direct };

struct Channel {
    uint8_t position, size;   // of red, green or blue in a direct-colour pixel
};

struct Screen {
    ScreenKind kind;
    bool vesa;                 // set with 4F02h; otherwise a BIOS mode
    uint16_t mode;             // the BIOS or VESA mode number
    uint16_t width, height;    // pixels
    uint16_t pitch;            // bytes from one row to the next
    uint8_t pixel_bytes;       // 1 to 4
    Channel channels[3];       // red, green, blue (direct)
    uint16_t window_segment;
    uint32_t window_span;      // bytes of the frame buffer one bank shows
    uint16_t bank_step;        // window positions (granules) from one bank to the next
    uint8_t window;            // 0 window A, 1 window B
    bool readable;             // the window can be read too (panning moves through it)
    bool dithered;             // a direct-colour image on an indexed screen
};

PC_PROGRAM_BUFFER(Screen, screen_record, 1)
inline Screen& screen() { return *screen_record(); }

// Picks the screen for bmp_header's image (INT 10h 4F00h and 4F01h for the
// VESA modes) into screen(); sets no mode.
void choose_screen();

// Sets the chosen mode.  A VESA mode that the BIOS refuses gives way to
// mode 13h (dithered for a direct-colour image).
void set_screen_mode();

// VESA modes: the smallest one of the kind that holds w x h, else the
// largest of the kind; false when there is none (or no VESA BIOS).
bool find_vesa_mode(ScreenKind kind, uint32_t w, uint32_t h, Screen& out);

}  // namespace vuex
