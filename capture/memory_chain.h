// DOS's memory block chain as VSNAP reads and labels it: the fields of a
// block header (one paragraph before each block), the program segment
// prefix before a program's code, and the first header of the chain.
#pragma once
#include <stdint.h>

namespace vsnap {

namespace mcb {
constexpr uint16_t type = 0;    // 'M', or 'Z' for the last block
constexpr uint16_t owner = 1;   // owning PSP, 0 when free
constexpr uint16_t size = 3;    // paragraphs, not counting the header
constexpr uint16_t name = 8;    // 8 bytes, written by DOS 4.0 and later
}  // namespace mcb

constexpr uint16_t psp_paragraphs = 0x10;     // the PSP comes before the code segment
constexpr uint16_t psp_environment = 0x2C;    // segment of the environment block

// The segment of the chain's first header (DOS 52h, the word before the
// list of lists).
uint16_t first_memory_block();

// Whether the name field of the header at `header` holds the instance name.
bool bears_instance_name(uint16_t header);

}  // namespace vsnap
