// The BIOS data area at 0040:0000: the fields the programs, the test
// driver and the simulated BIOS read or keep.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace bda {

constexpr uint16_t segment = 0x0040;
constexpr uint16_t video_mode = 0x49;     // byte: the mode last set
constexpr uint16_t text_columns = 0x4A;   // word
constexpr uint16_t crtc_port = 0x63;      // word: CRTC index port, 3D4h on a colour adapter
constexpr uint16_t tick_count = 0x6C;     // double word: timer ticks since midnight
constexpr uint16_t intra_application = 0xF0;  // 16 bytes any program may use

PC_INLINE uint16_t crtc_index_port() { return pc::peek16(segment, crtc_port); }
PC_INLINE uint8_t ticks8() { return pc::peek8(segment, tick_count); }
PC_INLINE uint16_t ticks16() { return pc::peek16(segment, tick_count); }
PC_INLINE uint32_t ticks() { return pc::peek32(segment, tick_count); }

}  // namespace bda
