// The far entry of a capture (capture_entry.S in the real-mode build):
// INT 24h answered by critical_error_handler ("fail") for the duration of
// run_capture_job, and the previous vector put back.  The simulated PC
// has a C++ capture_entry and a host stand-in for the handler, registered
// at critical_error_offset of the running image.
#pragma once
#include <stdint.h>

namespace vsnap {
#if !defined(VSNAP_DOS)
constexpr uint16_t critical_error_offset = 0x07F0;
void capture_entry();
#endif
}  // namespace vsnap
