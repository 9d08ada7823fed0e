// The capture job's file calls, each returning 0 when DOS reports an error.
#pragma once
#include <stdint.h>

#include "platform/dos_file.h"

namespace vsnap {

// The handle of the file named by the text at `path`, created empty or truncated.
inline uint16_t create_file(pc::FarPtr path) { return pc::dos_create(path); }
// The number of bytes DOS reports as written.
inline uint16_t write_file(uint16_t handle, pc::FarPtr data, uint16_t count) { return pc::dos_write(handle, data, count); }
inline uint16_t close_file(uint16_t handle) { return pc::dos_close(handle); }
// Deletes the file named by the text at `path` (closed first).
inline uint16_t delete_file(pc::FarPtr path) { return pc::dos_delete(path); }

}  // namespace vsnap
