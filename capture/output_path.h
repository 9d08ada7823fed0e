// The output file path: the output directory followed by the file-name
// template "VSNAP00.BMP", whose two digits each capture rewrites.
#pragma once
#include <stdint.h>

#include "capture/data_block.h"

namespace vsnap {

// The directory held in this program's output_path, completed with the
// template, into `path` (output_path_size bytes, NUL-terminated), and the
// position of its tens digit.  False, with `path` unspecified, when the
// result would be longer than output_path holds (79 characters).
bool complete_output_path(char* path, uint16_t& digit_index);

}  // namespace vsnap
