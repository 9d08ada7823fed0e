// The 1600-byte scratch buffer of the program: the current directory is
// read into it, the output path is assembled in it, and a capture started
// from the command line uses it as its line buffer when DOS has no larger
// block to give.
#pragma once
#include <stdint.h>

#include "capture/data_block.h"
#include "platform/pc.h"

namespace vsnap {
#if defined(VSNAP_DOS)
extern "C" uint8_t scratch_buffer[scratch_buffer_size];  // named by the stub's data block
inline uint8_t* scratch() { return scratch_buffer; }
#else
PC_PROGRAM_BUFFER(uint8_t, scratch, scratch_buffer_size)
#endif
}  // namespace vsnap
