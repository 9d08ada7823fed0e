/*
 * Stores the run-time code segment in the segment words of two far pointers, leaving their offsets
 * alone.
 */
#include "capture/program_image.h"

#include "capture/data_block.h"
#include "platform/pc.h"

namespace vsnap {

void prepare_program_image() {
    pc::image_write16(block::line_buffer + 2, pc::code_seg());
    pc::image_write16(block::capture_entry_ptr + 2, pc::code_seg());
}

}  // namespace vsnap
