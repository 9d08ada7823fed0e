// The one walk of DOS's memory block chain.
#pragma once
#include <stdint.h>

#include "platform/hw/dos_structs.h"

namespace dos {

// The segment of the chain's first header (DOS 52h: the word before the
// list of lists).
uint16_t first_memory_block();

// Calls visit(block) for each block from the first while its header holds
// 'M' or 'Z', until visit returns true.  The walk goes on past a last
// block as long as a block header follows, so that upper memory is seen
// whether it is linked to the chain or not; it ends where the next header
// would lie beyond FFFFh.
template <class Visit>
void walk_memory_chain(Visit visit) {
    MemoryBlock b{first_memory_block()};
    while (b.holds_header() && !visit(b)) {
        uint32_t next = uint32_t(b.header) + b.size() + 1;
        if (next > 0xFFFF) return;
        b.header = static_cast<uint16_t>(next);
    }
}

}  // namespace dos
