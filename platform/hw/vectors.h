// The interrupt vector table at 0000:0000: vector n is a far pointer,
// offset then segment, at 4 * n.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace ivt {

constexpr uint16_t entry(uint8_t n) { return static_cast<uint16_t>(n * 4); }
constexpr uint16_t segment_word(uint8_t n) { return static_cast<uint16_t>(n * 4 + 2); }

PC_INLINE pc::FarPtr read_vector(uint8_t n) { return pc::FarPtr{pc::peek16(0, entry(n)), pc::peek16(0, segment_word(n))}; }
PC_INLINE uint16_t vector_segment(uint8_t n) { return pc::peek16(0, segment_word(n)); }
// Not one indivisible write: callers that a handler may interrupt disable
// interrupts around it.
PC_INLINE void write_vector(uint8_t n, pc::FarPtr p) {
    pc::poke16(0, entry(n), p.off);
    pc::poke16(0, segment_word(n), p.seg);
}

}  // namespace ivt
