/*
 * Asks DOS through INT 21h where its memory block chain starts.
 */
#include "platform/memory_chain.h"

namespace dos {

uint16_t first_memory_block() {
    pc::Regs r{};
    r.ax = 0x5200;
    pc::int21(r);
    return pc::peek16(r.es, static_cast<uint16_t>(r.bx - 2));
}

}  // namespace dos
