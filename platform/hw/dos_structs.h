// DOS's structures in memory: the memory block header (one paragraph
// before each block of the chain) and the program segment prefix.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace dos {

// Conventional memory ends here; upper memory blocks lie above.
constexpr uint16_t upper_memory = 0xA000;

namespace mcb {
constexpr uint16_t type = 0;       // byte: 'M', or 'Z' for the last block
constexpr uint16_t owner = 1;      // word: owning PSP, 0 when free
constexpr uint16_t size = 3;       // word: paragraphs, not counting the header
constexpr uint16_t name = 8;       // 8 bytes, written by DOS 4.0 and later
constexpr uint16_t name_size = 8;
constexpr uint8_t middle = 'M';
constexpr uint8_t last = 'Z';
}  // namespace mcb

namespace psp {
constexpr uint16_t memory_top = 0x02;     // word: the segment after the program's block
constexpr uint16_t environment = 0x2C;    // word: segment of the environment block
constexpr uint16_t tail_length = 0x80;    // byte: length of the command tail
constexpr uint16_t tail = 0x81;           // the tail, ended by a CR
constexpr uint16_t bytes = 0x100;
constexpr uint16_t paragraphs = 0x10;     // the PSP comes before a program's code segment
}  // namespace psp

// A block of the chain, known by its header's segment.
struct MemoryBlock {
    uint16_t header;

    [[gnu::always_inline]] uint8_t type() const { return pc::peek8(header, mcb::type); }
    [[gnu::always_inline]] uint16_t owner() const { return pc::peek16(header, mcb::owner); }
    [[gnu::always_inline]] uint16_t size() const { return pc::peek16(header, mcb::size); }
    [[gnu::always_inline]] uint16_t segment() const { return static_cast<uint16_t>(header + 1); }
    [[gnu::always_inline]] bool is_last() const { return type() == mcb::last; }
    [[gnu::always_inline]] bool holds_header() const {
        uint8_t t = type();
        return t == mcb::middle || t == mcb::last;
    }
};

// The header of the block that holds `segment` (a program's PSP, or a
// block DOS handed out).
PC_INLINE MemoryBlock block_of(uint16_t segment) { return MemoryBlock{static_cast<uint16_t>(segment - 1)}; }

}  // namespace dos
