// The simulated PC's capture entry (the real-mode one is capture_entry.S).
#include "capture/resident/capture_entry.h"

#if !defined(VSNAP_DOS)
#include "capture/resident/capture_job.h"
#include "platform/pc.h"
#include "platform/sim/host_handlers.h"

namespace vsnap {

void capture_entry() {
    uint16_t cs = pc::code_seg();
    // critical_error_handler: AL = 3, everything else as DOS passed it.
    sim::register_host_handler(cs, critical_error_offset, [](pc::Regs& r) {
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | 3);
    });
    uint32_t saved = pc::peek32(0, 0x90);
    pc::poke16(0, 0x90, critical_error_offset);
    pc::poke16(0, 0x92, cs);
    run_capture_job();
    pc::poke32(0, 0x90, saved);
}

}  // namespace vsnap
#endif
