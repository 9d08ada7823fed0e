/*
 * Keeps the DOS block's segment for the header's far pointers, so allocation must come first.
 */
#include "viewer/buffers.h"

namespace vuex {

namespace {
PC_PROGRAM_BUFFER(uint16_t, block_segment, 1)
}

bool allocate_buffers() {
    pc::Regs r{};
    r.ax = 0x4800;
    // Paragraphs of 16 bytes, rounded up: 36804 bytes give 2301.
    r.bx = static_cast<uint16_t>((buffer_block_bytes + 15u) / 16u);
    pc::int21(r);
    if (r.flags & pc::flag_carry) return false;
    *block_segment() = r.ax;
    return true;
}

uint16_t buffer_segment() { return *block_segment(); }

}  // namespace vuex
