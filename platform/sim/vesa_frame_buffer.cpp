/*
 * Turns processor addresses in the A0000h window into offsets in `memory`. Reads and writes both
 * go through in_window, while pixel works from pitch and pixel_bytes alone, so its result does not
 * depend on the bank.
 */
#include "platform/sim/vesa_frame_buffer.h"

namespace sim {

VesaFrameBuffer::VesaFrameBuffer() : memory(4u << 20, 0) {}

uint32_t VesaFrameBuffer::pixel(uint16_t x, uint16_t y) const {
    uint32_t at = uint32_t(y) * pitch + uint32_t(x) * pixel_bytes, v = 0;
    for (uint8_t i = 0; i < pixel_bytes; ++i)
        if (at + i < memory.size()) v |= uint32_t(memory[at + i]) << (8 * i);
    return v;
}

bool VesaFrameBuffer::in_window(uint32_t address, uint32_t& at) const {
    if (!active || address < 0xA0000 || address >= 0xA0000 + window_bytes) return false;
    at = window_position + (address - 0xA0000);
    return true;
}

bool VesaFrameBuffer::memory_read(uint32_t address, uint8_t& value) {
    uint32_t at;
    if (!in_window(address, at)) return false;
    // Past the end of `memory` the access is still answered, with FFh.
    value = at < memory.size() ? memory[at] : 0xFF;
    return true;
}

bool VesaFrameBuffer::memory_write(uint32_t address, uint8_t value) {
    uint32_t at;
    if (!in_window(address, at)) return false;
    if (at < memory.size()) memory[at] = value;
    else ++writes_outside;
    return true;
}

}  // namespace sim
