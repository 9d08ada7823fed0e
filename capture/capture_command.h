// Preparing the output path and capturing at once from the command line.
#pragma once
#include <stdint.h>

namespace vsnap {

// Completes output_path with the file name, sets digit_index and prints the
// path line.  0 when done, 1 (after its message) when the path is too long.
uint16_t prepare_output_path();

// Option /P: prepares the path, captures into the next file, prints the
// outcome.  0 when the file was written, 1 when no file was (the path too
// long, or the job failed).
uint16_t capture_from_command_line();

}  // namespace vsnap
