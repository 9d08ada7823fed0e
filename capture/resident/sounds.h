// The two sound patterns of a capture on the PC speaker (port 61h bits 0
// and 1; the pitch is whatever timer channel 2 was last set to), timed by
// bit 0 of the BIOS tick count.  Both enable interrupts so that ticks go on.
// In assembly (sounds.S).
#pragma once

namespace vsnap {

void beep_success();   // one tone of 8 to 10 ticks
void beep_failure();   // four tones of one tick, one tick apart

}  // namespace vsnap
