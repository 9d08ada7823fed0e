#include "capture/program_image.h"

#include "capture/data_block.h"
#include "capture/image_layout.h"
#include "capture/scratch_buffer.h"
#include "platform/pc.h"

namespace vsnap {

void prepare_program_image() {
#if !defined(VSNAP_DOS)
    for (uint16_t off = 0; off < block::end; ++off) pc::image_write8(off, 0);
    for (uint16_t i = 0; signature_text[i]; ++i) pc::image_write8(static_cast<uint16_t>(block::signature + i), signature_text[i]);
    const char default_path[] = "VSNAP00.BMP";
    for (uint16_t i = 0; default_path[i]; ++i) pc::image_write8(static_cast<uint16_t>(block::output_path + i), default_path[i]);
    pc::image_write16(block::line_buffer_size, scratch_buffer_size);
    pc::image_write16(block::line_buffer, pc::far_of(scratch()).off);
    pc::image_write16(block::capture_entry_ptr, layout::capture_entry_offset());
#endif
    pc::image_write16(block::line_buffer + 2, pc::code_seg());
    pc::image_write16(block::capture_entry_ptr + 2, pc::code_seg());
}

}  // namespace vsnap
