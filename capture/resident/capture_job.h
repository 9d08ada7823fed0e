// One capture job: the next numbered file VSNAPnn.BMP in the output path
// of the running image's data block, written by the screen reader, with
// a sound for the outcome.
#pragma once
#include <stdint.h>

namespace vsnap {

// The number a job uses for `file_number`: itself when 0 to 99, else 0.
inline int16_t effective_file_number(int16_t n) { return (n < 0 || n > 99) ? 0 : n; }

// Writes the two digits of `n` (0 to 99) at digit_index in output_path
// (capture_job.S).
void write_file_number_digits(int16_t n);

}  // namespace vsnap

// 0 when the file was written, 1 when the job failed; the file number
// advances either way (capture_job.S).
extern "C" uint16_t run_capture_job();
