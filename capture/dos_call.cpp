/*
 * Builds AX from the function number (0x48 gives AH=48h), issues INT 21h and reduces carry to 0 or
 * 1.
 */
#include "capture/dos_call.h"

namespace vsnap {

uint16_t dos_call(uint16_t function) {
    DosRegisters& r = dos_registers();
    if (function < 0x100) r.ax = static_cast<uint16_t>(function << 8 | pc::lo(r.ax));
    else r.ax = function;
    uint16_t ds = r.ds;
    pc::int21(r);
    r.ds = ds;
    return (r.flags & pc::flag_carry) ? 1 : 0;
}

}  // namespace vsnap
