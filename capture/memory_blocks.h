// DOS memory blocks for an installed copy: self-owned, named with the
// instance name, in upper memory or in a free block below the program.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vsnap {

// A new block of at least `size` bytes, best fit with upper memory first
// (DOS 4.0 and later), owned by itself and named with the 8 bytes at
// `name`; 0 when DOS has none or only one above the program (given back).
// The allocation strategy and the upper-memory link are as before.
uint16_t allocate_resident_block(uint16_t size, pc::FarPtr name);

// allocate_resident_block, then `size` bytes from source:0000 into the new
// block when source is not 0.  The segment or 0.
uint16_t allocate_and_copy(uint16_t source, uint16_t size, pc::FarPtr name);

}  // namespace vsnap
