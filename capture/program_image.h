// The running program's own resident image, at offset 0 of its code segment.
#pragma once

namespace vsnap {

// Makes the image's data block complete before anything reads it: the
// segment halves of line_buffer and capture_entry_ptr name this code
// segment.
void prepare_program_image();

}  // namespace vsnap
