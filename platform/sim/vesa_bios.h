// The simulated VESA BIOS extension (INT 10h AH = 4Fh, VBE 2.0) over the
// VESA frame buffer: 4F00h (controller record with the mode list), 4F01h
// (a mode's record), 4F02h (set a mode), 4F03h (the mode in force) and
// 4F05h (window position), 4F06h and 4F07h (reading the logical scan line
// and the display start), 4F08h (the DAC's width); and the window function that the mode records
// name, a far routine in the ROM that makes the 4F05h call.  A BIOS mode
// set (AH = 00h) ends the VESA mode and goes on to the video BIOS.  Tests
// choose the modes listed, the window's granularity and size, and whether
// there is a window function or a VESA BIOS at all.
#pragma once
#include <stdint.h>

#include <vector>

#include "platform/sim/machine.h"
#include "platform/sim/vesa_frame_buffer.h"

namespace sim {

struct VesaMode {
    uint16_t number, width, height;
    uint8_t bits;            // 8, 15, 16, 24 or 32
    // Red, green, blue: field position and size (direct colour).
    uint8_t red_position = 0, red_size = 0, green_position = 0, green_size = 0, blue_position = 0, blue_size = 0;
    uint16_t attributes = 0x009B;    // supported, resolution info, colour, graphics
    uint8_t memory_model = 0;        // 0: packed pixel for 8 bits and fewer, direct colour above
    uint8_t planes = 1;
};

// DOSBox 0.74's S3 list, in part: 256 colours from 320x200 to 1280x1024,
// 15, 16 and 32 bits from 320x200 to 1024x768 (32 bits to 800x600).
std::vector<VesaMode> dosbox_vesa_modes();
VesaMode direct_mode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits);

// Where the ROM holds the mode list and the window function.
constexpr uint16_t vesa_mode_list_off = 0xE100;
constexpr uint16_t vesa_window_function_off = 0xE000;
constexpr uint16_t vesa_window_function_calls_off = 0xE0F0;   // a byte the routine counts up

class VesaBios : public Device {
public:
    explicit VesaBios(VesaFrameBuffer& frame);

    std::vector<VesaMode> modes = dosbox_vesa_modes();
    bool present = true;                 // false: no VESA BIOS answers
    uint16_t granularity_kib = 64;       // window positions in these steps
    uint16_t window_kib = 64;
    uint16_t pitch_padding = 0;          // bytes a scan line has past its pixels
    uint16_t logical_padding = 0;        // more, as if 4F06h had set a longer line: not in the record
    bool window_function = true;         // the records name the ROM routine
    bool window_b_only = false;          // no window A: B is the readable one
    uint16_t start_x = 0, start_y = 0;   // what 4F07h BL=01h reports
    bool start_fails = false;            // 4F07h fails (DOSBox in direct colour)
    uint8_t dac_bits = 6;                // what 4F08h BL=01h reports
    bool dac_switchable = false;         // 4F00h's capability bit 0, and 4F08h answers
    bool changes_bp = false;             // 4F01h, 4F03h and 4F05h leave BP changed, as Bochs's BIOS does
    uint16_t current = 0;                // the VESA mode in force, 0 for none
    std::vector<uint16_t> modes_set;     // BX of every 4F02h call
    unsigned window_moves = 0;           // 4F05h calls that set a position

    // Far calls of the records' window function (it counts them, mod 256).
    unsigned window_function_calls() const;

    const VesaMode* find(uint16_t number) const;
    bool interrupt(uint8_t number, pc::Regs& r) override;

    // Puts `modes` into the ROM's list now (4F00h does it too), for a
    // machine whose memory must not change later when its modes were changed.
    void write_mode_list();

private:
    VesaFrameBuffer& frame_;
    void write_mode_record(const VesaMode& mode, uint16_t seg, uint16_t off);
};

}  // namespace sim
